import { afterEach, describe, expect, it } from "vitest";
import { BRIDGE_UNAVAILABLE, BridgeError, call, host, isDesktopHost, on, toBridgeError } from "./index";
import type { CommandName } from "./transport";
import { hostError, installFakeBridge, removeBridge } from "../testing/fakeBridge";

afterEach(() => removeBridge());

describe("isDesktopHost", () => {
  it("is true only while the host's bridge object exists", () => {
    expect(isDesktopHost()).toBe(false);
    installFakeBridge();
    expect(isDesktopHost()).toBe(true);
  });

  it("does not take just any object named quavel for the host", () => {
    (window as unknown as { quavel: unknown }).quavel = { call: "not a function" };
    expect(isDesktopHost()).toBe(false);
  });
});

describe("call", () => {
  it("sends the command's name and arguments and gives back the answer", async () => {
    const bridge = installFakeBridge();
    bridge.handle("store.lists", (args) => ({ echo: args }));
    await expect(call("store.lists", { viewId: "view-7" })).resolves.toEqual({ echo: { viewId: "view-7" } });
    expect(bridge.calls).toEqual([{ name: "store.lists", args: { viewId: "view-7" } }]);
  });

  it("sends empty arguments when none are given", async () => {
    const bridge = installFakeBridge();
    bridge.handle("auth.state", () => null);
    await call("auth.state");
    expect(bridge.calls[0].args).toEqual({});
  });

  it("rejects with the host's error kind and the text to show", async () => {
    const bridge = installFakeBridge();
    bridge.handle("storage.flush", () => {
      throw hostError("DatabaseOwnerError", "This ledger belongs to another account.");
    });
    const error = await call("storage.flush").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(BridgeError);
    expect(error).toBeInstanceOf(Error);
    expect(error).toMatchObject({ name: "DatabaseOwnerError", message: "This ledger belongs to another account." });
  });

  it("rejects unknown commands the way the core does", async () => {
    installFakeBridge();
    await expect(call("nope.never" as CommandName)).rejects.toMatchObject({
      name: "UnknownCommandError",
      message: "Unknown command: nope.never",
    });
  });

  it("rejects without a host, so callers show one kind of error", async () => {
    await expect(call("host.openUrl", { url: "https://example.com" })).rejects.toMatchObject({
      name: BRIDGE_UNAVAILABLE,
    });
  });
});

describe("toBridgeError", () => {
  it.each([
    ["an Error with a kind", hostError("ArgumentError", "Missing argument: url"), "ArgumentError", "Missing argument: url"],
    ["a plain Error", new Error("boom"), "Error", "boom"],
    ["a {name, message} object", { name: "FilePickerCancelledError", message: "Cancelled" }, "FilePickerCancelledError", "Cancelled"],
    ["an object without a name", { message: "odd" }, "Error", "odd"],
    ["an empty name", { name: "", message: "odd" }, "Error", "odd"],
    ["a text", "plain text", "Error", "plain text"],
    ["nothing", undefined, "Error", ""],
  ])("from %s", (_label, reason, name, message) => {
    const error = toBridgeError(reason);
    expect(error).toBeInstanceOf(BridgeError);
    expect({ name: error.name, message: error.message }).toEqual({ name, message });
  });
});

describe("on", () => {
  it("delivers the core's events until the listener stops", () => {
    const bridge = installFakeBridge();
    const received: unknown[] = [];
    const stop = on("store.reloaded", (payload) => received.push(payload));
    bridge.emit("store.reloaded", { viewId: "view-1" });
    stop();
    bridge.emit("store.reloaded", { viewId: "view-2" });
    expect(received).toEqual([{ viewId: "view-1" }]);
  });

  it("is a harmless no-op outside the host", () => {
    const stop = on("auth.changed", () => {});
    expect(() => stop()).not.toThrow();
  });
});

describe("host commands", () => {
  it("openUrl calls host.openUrl with the address", async () => {
    const bridge = installFakeBridge();
    bridge.handle("host.openUrl", () => null);
    await host.openUrl("mailto:help@example.com");
    expect(bridge.calls).toEqual([{ name: "host.openUrl", args: { url: "mailto:help@example.com" } }]);
  });
});
