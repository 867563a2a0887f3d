// The live viewfinder against a fake camera: the stream it asks for, that
// every way out stops it, the shutter, and what it says when there is no
// camera to show.
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it, vi } from "vitest";
import { buttonByText, click, deferred, pressKey } from "../../testing/appHarness";
import {
  CAPTURED_PHOTO,
  installFakeCamera,
  removeCamera,
  uninstallFakeCamera,
  type FakeCameraOptions,
} from "../../testing/fakeCamera";
import { LiveViewfinder } from "./LiveViewfinder";

let container: HTMLElement | null = null;
const onClose = vi.fn();
const onDeviceCamera = vi.fn();
const onCapture = vi.fn();

afterEach(() => {
  if (container) act(() => render(null, container!));
  container?.remove();
  container = null;
  uninstallFakeCamera();
  onClose.mockReset();
  onDeviceCamera.mockReset();
  onCapture.mockReset();
});

// Lets the camera's answers and the renders after them land.
async function flush() {
  for (let i = 0; i < 3; i++) await act(async () => {});
}

async function open(options?: FakeCameraOptions | "no camera") {
  const camera = options === "no camera" ? (removeCamera(), null) : installFakeCamera(options);
  container = document.createElement("div");
  document.body.append(container);
  await act(async () => {
    render(<LiveViewfinder onClose={onClose} onDeviceCamera={onDeviceCamera} onCapture={onCapture} />, container!);
  });
  await flush();
  return camera;
}

const view = () => document.querySelector<HTMLElement>(".viewfinder")!;
const button = (text: string) => buttonByText(view(), text);
const shutter = () => view().querySelector<HTMLButtonElement>('button[aria-label="Take photo"]')!;
const switcher = () => view().querySelector<HTMLButtonElement>('button[aria-label="Switch Camera"]');

describe("live viewfinder: the picture", () => {
  it("asks for the rear camera at 1920 × 1080 without sound and shows it under the 3:4 frame", async () => {
    const camera = (await open())!;
    expect(camera.getUserMedia).toHaveBeenCalledTimes(1);
    expect(camera.getUserMedia.mock.calls[0][0]).toEqual({
      video: { facingMode: "environment", width: { ideal: 1920 }, height: { ideal: 1080 } },
      audio: false,
    });
    expect(view().getAttribute("role")).toBe("dialog");
    expect(view().querySelector("h2")?.textContent).toBe("Scan Receipt");
    expect(view().querySelector<HTMLVideoElement>("video")!.srcObject).toBe(camera.streams[0].stream);
    expect(view().querySelector(".viewfinder-frame")?.textContent).toBe("Align receipt inside frame");
    for (const text of ["Device Cam", "Cancel"]) expect(button(text)).toBeDefined();
    expect(shutter().disabled).toBe(false);
    expect(view().contains(document.activeElement)).toBe(true);
  });

  it("offers to switch only with more than one camera; switching stops the rear stream and asks for the front", async () => {
    await open({ cameras: 1 });
    expect(switcher()).toBeNull();
    act(() => render(null, container!));

    const camera = (await open({ cameras: 2 }))!;
    expect(switcher()!.title).toBe("Switch Camera");
    await click(switcher());
    await flush();
    expect(camera.streams).toHaveLength(2);
    expect(camera.streams[0].stopped()).toBe(true);
    expect(camera.streams[1].constraints.video).toMatchObject({ facingMode: "user" });
    expect(camera.streams[1].stopped()).toBe(false);
    await click(switcher());
    await flush();
    expect(camera.streams[2].constraints.video).toMatchObject({ facingMode: "environment" });
  });
});

describe("live viewfinder: leaving stops the camera", () => {
  it.each([
    ["the close control", () => click(view().querySelector('button[aria-label="Close"]')), onClose],
    ["Cancel", () => click(button("Cancel")), onClose],
    ["Escape", () => pressKey(view(), "Escape"), onClose],
    ["Device Cam", () => click(button("Device Cam")), onDeviceCamera],
  ])("%s", async (_way, leave, told) => {
    const camera = (await open())!;
    await leave();
    expect(camera.streams[0].stopped()).toBe(true);
    expect(told).toHaveBeenCalledTimes(1);
    expect(onCapture).not.toHaveBeenCalled();
  });

  it("going away without a word from the user", async () => {
    const camera = (await open())!;
    act(() => render(null, container!));
    expect(camera.streams[0].stopped()).toBe(true);
  });

  it("a stream that arrives after the viewfinder closed is stopped at once", async () => {
    const camera = installFakeCamera();
    const late = deferred<MediaStream>();
    camera.getUserMedia.mockImplementationOnce(() => late.promise);
    container = document.createElement("div");
    document.body.append(container);
    await act(async () => {
      render(<LiveViewfinder onClose={onClose} onDeviceCamera={onDeviceCamera} onCapture={onCapture} />, container!);
    });
    act(() => render(null, container!));
    const stream = new MediaStream();
    const stop = vi.fn();
    stream.getTracks = () => [{ stop } as unknown as MediaStreamTrack];
    await act(async () => late.resolve(stream));
    expect(stop).toHaveBeenCalled();
  });
});

describe("live viewfinder: the shutter", () => {
  it("takes the frame at the camera's full size as a JPEG at 0.92, then stops the camera and hands the photo over", async () => {
    const camera = (await open({ size: { width: 3024, height: 4032 } }))!;
    await click(shutter());
    expect(camera.drawn).toEqual([{ width: 3024, height: 4032 }]);
    expect(camera.encoded).toEqual([{ type: "image/jpeg", quality: 0.92 }]);
    expect(camera.streams[0].stopped()).toBe(true);
    expect(onCapture).toHaveBeenCalledWith(CAPTURED_PHOTO);
    expect(onClose).not.toHaveBeenCalled();
  });

  it("does nothing while the picture has no size yet", async () => {
    const camera = (await open({ size: { width: 0, height: 0 } }))!;
    await click(shutter());
    expect(camera.drawn).toEqual([]);
    expect(onCapture).not.toHaveBeenCalled();
    expect(camera.streams[0].stopped()).toBe(false);
  });
});

describe("live viewfinder: no picture", () => {
  it.each([
    ["no camera stream in the web view", "no camera" as const, "Live camera streaming not supported on this browser or connection."],
    ["a refusal with its own words", { refusal: new DOMException("Permission denied", "NotAllowedError") }, "Permission denied"],
    ["a refusal without words", { refusal: {} }, "Unable to access live camera."],
  ])("%s: the message replaces the picture, the shutter is off, the device camera is offered", async (_case, options, message) => {
    await open(options);
    expect(view().querySelector("video")).toBeNull();
    expect(view().querySelector('[role="alert"]')?.textContent).toContain(message);
    expect(shutter().disabled).toBe(true);
    await click(button("Open Device Camera"));
    expect(onDeviceCamera).toHaveBeenCalledTimes(1);
  });
});
