// Where the receipt's photo comes from. Every option closes the dialog before
// it starts, so a native chooser or the viewfinder never opens over it.
import type { VNode } from "preact";
import { Dialog } from "../../common/Dialog";
import { CameraIcon, ImageIcon } from "../entry/entryIcons";
import { ViewfinderIcon } from "./receiptIcons";
import "./receipts.css";

export type PhotoChoice = "camera" | "viewfinder" | "upload";

// The live view needs the web view's camera stream; where there is none the
// option is not offered at all.
export const canStreamCamera = (): boolean => typeof navigator.mediaDevices?.getUserMedia === "function";

const OPTIONS: { choice: PhotoChoice; title: string; detail: string; icon: () => VNode }[] = [
  { choice: "camera", title: "Device Camera", detail: "Take a photo directly", icon: () => <CameraIcon size={22} /> },
  {
    choice: "viewfinder",
    title: "Live Viewfinder Scanner",
    detail: "Aim camera with live alignment frame",
    icon: () => <ViewfinderIcon size={22} />,
  },
  {
    choice: "upload",
    title: "Photo Gallery / Files",
    detail: "Select an existing photo, HEIC, or file",
    icon: () => <ImageIcon size={22} />,
  },
];

export function PhotoChoiceDialog({ onChoose, onClose }: { onChoose(choice: PhotoChoice): void; onClose(): void }): VNode {
  const offered = OPTIONS.filter((option) => option.choice !== "viewfinder" || canStreamCamera());
  return (
    <Dialog
      labelledBy="photo-choice-title"
      describedBy="photo-choice-subtitle"
      onClose={onClose}
      class="is-sheet scan-dialog"
    >
      <h2 id="photo-choice-title" class="scan-dialog-title">
        Scan Receipt
      </h2>
      <p id="photo-choice-subtitle" class="scan-dialog-subtitle">
        Choose how to add your photo
      </p>
      <div class="photo-choices">
        {offered.map(({ choice, title, detail, icon }) => (
          <button
            key={choice}
            type="button"
            class="entry-method photo-choice"
            onClick={() => {
              onClose();
              onChoose(choice);
            }}
          >
            <span class="entry-method-icon">{icon()}</span>
            <span class="entry-method-text">
              <span class="entry-method-title">{title}</span>
              <span class="entry-method-subtitle">{detail}</span>
            </span>
          </button>
        ))}
      </div>
      <button type="button" class="btn btn-secondary btn-block" onClick={onClose}>
        Cancel
      </button>
    </Dialog>
  );
}
