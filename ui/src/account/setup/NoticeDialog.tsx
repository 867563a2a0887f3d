// A message that only needs to be read: one button, Escape or a click
// outside closes it too.
import type { VNode } from "preact";
import { Dialog } from "../../common/Dialog";
import { AlertIcon } from "../../common/icons";

export function NoticeDialog({ message, onClose }: { message: string; onClose(): void }): VNode {
  return (
    <Dialog labelledBy="setup-notice-text" onClose={onClose} class="notice-panel">
      <div class="notice-body">
        <span class="notice-icon">
          <AlertIcon size={20} />
        </span>
        <p id="setup-notice-text">{message}</p>
      </div>
      <div class="dialog-buttons">
        <button type="button" class="btn btn-primary" data-autofocus onClick={onClose}>
          OK
        </button>
      </div>
    </Dialog>
  );
}
