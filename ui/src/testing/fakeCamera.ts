// A stand-in for the web view's camera, for page tests only: getUserMedia
// hands out streams whose tracks record being stopped, the device list holds
// the cameras asked for, and the video and canvas report a picture size and
// a JPEG the way the real ones do.
import { vi } from "vitest";

export interface FakeStream {
  stream: MediaStream;
  constraints: MediaStreamConstraints;
  stopped(): boolean;
}

export interface FakeCamera {
  streams: FakeStream[];
  getUserMedia: ReturnType<typeof vi.fn>;
  // The frames taken, as drawn on the canvas.
  drawn: { width: number; height: number }[];
  encoded: { type?: string; quality?: unknown }[];
}

export interface FakeCameraOptions {
  cameras?: number;
  // getUserMedia refuses with this.
  refusal?: unknown;
  // The picture size the video reports; 0 while it has none.
  size?: { width: number; height: number };
}

export const CAPTURED_PHOTO = new Blob(["jpeg"], { type: "image/jpeg" });

function fakeStream(constraints: MediaStreamConstraints): FakeStream {
  const stream = new MediaStream();
  let stopped = false;
  const track = { kind: "video", stop: () => (stopped = true) } as unknown as MediaStreamTrack;
  stream.getTracks = () => [track];
  return { stream, constraints, stopped: () => stopped };
}

export function installFakeCamera({ cameras = 1, refusal, size = { width: 1920, height: 1080 } }: FakeCameraOptions = {}): FakeCamera {
  const camera: FakeCamera = { streams: [], getUserMedia: vi.fn(), drawn: [], encoded: [] };
  camera.getUserMedia.mockImplementation(async (constraints: MediaStreamConstraints) => {
    if (refusal !== undefined) throw refusal;
    const opened = fakeStream(constraints);
    camera.streams.push(opened);
    return opened.stream;
  });
  const devices = Array.from({ length: cameras }, (_, i) => ({ kind: "videoinput", deviceId: `cam${i}` }));
  setMediaDevices({ getUserMedia: camera.getUserMedia, enumerateDevices: async () => devices });
  for (const [name, value] of [
    ["videoWidth", size.width],
    ["videoHeight", size.height],
  ] as const)
    Object.defineProperty(HTMLVideoElement.prototype, name, { configurable: true, get: () => value });
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (this: HTMLCanvasElement) {
    const canvas = this;
    return { drawImage: () => camera.drawn.push({ width: canvas.width, height: canvas.height }) } as never;
  });
  vi.spyOn(HTMLCanvasElement.prototype, "toBlob").mockImplementation((callback, type, quality) => {
    camera.encoded.push({ type, quality });
    callback(CAPTURED_PHOTO);
  });
  return camera;
}

function setMediaDevices(value: unknown) {
  Object.defineProperty(navigator, "mediaDevices", { configurable: true, value });
}

// A web view without a camera stream.
export function removeCamera(): void {
  setMediaDevices(undefined);
}

// Back to the test window's own navigator and video; canvas spies are undone
// by Vitest's restoreMocks.
export function uninstallFakeCamera(): void {
  delete (navigator as { mediaDevices?: unknown }).mediaDevices;
  delete (HTMLVideoElement.prototype as { videoWidth?: number }).videoWidth;
  delete (HTMLVideoElement.prototype as { videoHeight?: number }).videoHeight;
}
