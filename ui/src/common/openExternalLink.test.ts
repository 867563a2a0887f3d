import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";
import { hostError, installFakeBridge, removeBridge } from "../testing/fakeBridge";
import { openExternalLink } from "./openExternalLink";

const URL_TO_OPEN = "https://example.com/download?os=linux";

let opened: MockInstance<typeof window.open>;

beforeEach(() => {
  opened = vi.spyOn(window, "open").mockImplementation(() => null);
});

afterEach(() => removeBridge());

describe("openExternalLink", () => {
  it("asks the desktop host to open the address, and opens no window itself", async () => {
    const bridge = installFakeBridge();
    bridge.handle("host.openUrl", () => null);
    await openExternalLink(URL_TO_OPEN);
    expect(bridge.calls).toEqual([{ name: "host.openUrl", args: { url: URL_TO_OPEN } }]);
    expect(opened).not.toHaveBeenCalled();
  });

  it.each([
    ["refuses the address", () => Promise.reject(hostError("ArgumentError", "URL not allowed"))],
    ["throws", () => {
      throw hostError("Error", "gio failed");
    }],
  ])("falls back to a new window without opener or referrer when the host %s", async (_label, answer) => {
    const bridge = installFakeBridge();
    bridge.handle("host.openUrl", answer);
    await openExternalLink(URL_TO_OPEN);
    expect(bridge.calls).toHaveLength(1);
    expect(opened).toHaveBeenCalledExactlyOnceWith(URL_TO_OPEN, "_blank", "noopener,noreferrer");
  });

  it("falls back when the host does not know the command", async () => {
    installFakeBridge();
    await openExternalLink(URL_TO_OPEN);
    expect(opened).toHaveBeenCalledExactlyOnceWith(URL_TO_OPEN, "_blank", "noopener,noreferrer");
  });

  it("opens a new window without opener or referrer outside the host", async () => {
    await openExternalLink("tel:+15551234567");
    expect(opened).toHaveBeenCalledExactlyOnceWith("tel:+15551234567", "_blank", "noopener,noreferrer");
  });
});
