// The scan error dialog: the same words whatever went wrong, and the core's
// detail line for this failure. Any way out clears the error.
import type { VNode } from "preact";
import { Dialog } from "../../common/Dialog";
import "./receipts.css";

export function ScanErrorDialog({ detail, onClose }: { detail: string; onClose(): void }): VNode {
  return (
    <Dialog
      labelledBy="scan-error-title"
      describedBy="scan-error-text"
      onClose={onClose}
      class="is-sheet scan-dialog scan-error"
    >
      <div class="scan-error-mark" aria-hidden="true">
        😭
      </div>
      <h2 id="scan-error-title" class="scan-dialog-title">
        Couldn't read that one!
      </h2>
      <p id="scan-error-text" class="scan-error-text">
        This receipt is playing tricks on me... Try again with a clearer photo or just type it in manually 😅
      </p>
      <p class="scan-error-detail">{detail}</p>
      <button type="button" class="btn btn-primary btn-block" data-autofocus onClick={onClose}>
        Got it 🥲
      </button>
    </Dialog>
  );
}
