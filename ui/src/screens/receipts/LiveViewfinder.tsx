// The live viewfinder: the camera's picture under a 3:4 alignment frame, and
// a shutter that takes the frame at the camera's full size. Whatever closes
// the view stops the camera first.
import type { VNode } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { Dialog } from "../../common/Dialog";
import { CloseIcon } from "../../common/icons";
import { CameraIcon } from "../entry/entryIcons";
import { SwitchCameraIcon } from "./receiptIcons";
import { useCameraStream, type Facing } from "./useCameraStream";
import "./receipts.css";

export const PHOTO_QUALITY = 0.92;

export interface LiveViewfinderProps {
  onClose(): void;
  // "Device Cam" and "Open Device Camera": the plain camera chooser instead.
  onDeviceCamera(): void;
  // The taken frame as a JPEG, or null when it could not be drawn.
  onCapture(photo: Blob | null): void;
}

export function LiveViewfinder({ onClose, onDeviceCamera, onCapture }: LiveViewfinderProps): VNode {
  const [facing, setFacing] = useState<Facing>("environment");
  const camera = useCameraStream(facing);
  const video = useRef<HTMLVideoElement>(null);
  const taking = useRef(false);

  useEffect(() => {
    const element = video.current;
    if (!element || !camera.stream) return;
    element.srcObject = camera.stream;
    element.play?.()?.catch(() => {
      // Autoplay of a muted inline video is allowed; a refusal leaves the
      // picture still and the user can still close or use the device camera.
    });
  }, [camera.stream]);

  const leave = (then: () => void) => {
    camera.stop();
    then();
  };

  const takePhoto = () => {
    const element = video.current;
    if (taking.current || !element || !element.videoWidth || !element.videoHeight) return;
    taking.current = true;
    const canvas = document.createElement("canvas");
    canvas.width = element.videoWidth;
    canvas.height = element.videoHeight;
    const context = canvas.getContext("2d");
    if (!context) {
      leave(() => onCapture(null));
      return;
    }
    context.drawImage(element, 0, 0, canvas.width, canvas.height);
    canvas.toBlob((photo) => leave(() => onCapture(photo)), "image/jpeg", PHOTO_QUALITY);
  };

  return (
    <Dialog labelledBy="viewfinder-title" onClose={() => leave(onClose)} class="viewfinder">
      <header class="viewfinder-header">
        <button type="button" class="viewfinder-round" aria-label="Close" title="Close" onClick={() => leave(onClose)}>
          <CloseIcon size={20} />
        </button>
        <h2 id="viewfinder-title" class="viewfinder-title">
          Scan Receipt
        </h2>
        {camera.canSwitch ? (
          <button
            type="button"
            class="viewfinder-round"
            aria-label="Switch Camera"
            title="Switch Camera"
            onClick={() => setFacing((f) => (f === "environment" ? "user" : "environment"))}
          >
            <SwitchCameraIcon size={20} />
          </button>
        ) : (
          <span class="viewfinder-round-space" aria-hidden="true" />
        )}
      </header>

      <div class="viewfinder-stage">
        {camera.error !== null ? (
          <div class="viewfinder-error" role="alert">
            <p>{camera.error}</p>
            <button type="button" class="btn btn-secondary" onClick={() => leave(onDeviceCamera)}>
              <CameraIcon /> Open Device Camera
            </button>
          </div>
        ) : (
          <>
            <video ref={video} class="viewfinder-video" autoPlay muted playsInline />
            <div class="viewfinder-frame">
              <span class="viewfinder-hint">Align receipt inside frame</span>
            </div>
          </>
        )}
      </div>

      <footer class="viewfinder-controls">
        <button type="button" class="viewfinder-side" onClick={() => leave(onDeviceCamera)}>
          Device Cam
        </button>
        <button
          type="button"
          class="viewfinder-shutter"
          aria-label="Take photo"
          title="Take photo"
          disabled={camera.error !== null}
          onClick={takePhoto}
        >
          <span class="viewfinder-shutter-core" />
        </button>
        <button type="button" class="viewfinder-side" onClick={() => leave(onClose)}>
          Cancel
        </button>
      </footer>
    </Dialog>
  );
}
