// The live camera of the viewfinder: one stream at a time, asked for the rear
// or the front camera, stopped when the facing changes, on `stop()`, and when
// the viewfinder goes away, so the camera light never stays on.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";

export type Facing = "environment" | "user";

export const STREAM_UNSUPPORTED = "Live camera streaming not supported on this browser or connection.";
export const STREAM_FAILED = "Unable to access live camera.";

export const cameraConstraints = (facing: Facing): MediaStreamConstraints => ({
  video: { facingMode: facing, width: { ideal: 1920 }, height: { ideal: 1080 } },
  audio: false,
});

const stopTracks = (stream: MediaStream) => stream.getTracks().forEach((track) => track.stop());

export interface CameraStream {
  stream: MediaStream | null;
  error: string | null;
  // More than one camera: the viewfinder offers to switch.
  canSwitch: boolean;
  stop(): void;
}

export function useCameraStream(facing: Facing): CameraStream {
  const [stream, setStream] = useState<MediaStream | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [cameras, setCameras] = useState(0);
  const current = useRef<MediaStream | null>(null);

  const stop = useCallback(() => {
    if (current.current) stopTracks(current.current);
    current.current = null;
  }, []);

  useEffect(() => {
    const media = navigator.mediaDevices;
    if (typeof media?.getUserMedia !== "function") {
      setError(STREAM_UNSUPPORTED);
      return;
    }
    let live = true;
    setError(null);
    media.getUserMedia(cameraConstraints(facing)).then(
      (opened) => {
        // Closed or switched while the camera was starting.
        if (!live) {
          stopTracks(opened);
          return;
        }
        current.current = opened;
        setStream(opened);
        // Asked once the camera is allowed: before that the list may be empty.
        media.enumerateDevices?.().then(
          (devices) => live && setCameras(devices.filter((device) => device.kind === "videoinput").length),
          () => {},
        );
      },
      (reason: unknown) => {
        if (!live) return;
        const message = reason instanceof Error || reason instanceof DOMException ? reason.message : "";
        setError(message || STREAM_FAILED);
      },
    );
    return () => {
      live = false;
      stop();
    };
  }, [facing, stop]);

  return { stream, error, canSwitch: cameras > 1, stop };
}
