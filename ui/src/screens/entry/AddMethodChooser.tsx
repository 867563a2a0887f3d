// How the user adds: scanning a receipt, importing a statement, or typing it
// in. Only typing is built; the other ways are shown, switched off, with why.
import type { VNode } from "preact";
import { PencilIcon } from "../common/actionIcons";
import { CameraIcon, DocumentIcon, ImageIcon, ReceiptIcon } from "./entryIcons";

export const SCAN_UNAVAILABLE = "Receipt scanning is not available yet in this version";
export const IMPORT_UNAVAILABLE = "Statement import is not available yet in this version";

export function AddMethodChooser({ onManual, disabled }: { onManual(): void; disabled: boolean }): VNode {
  return (
    <div class="entry-chooser">
      <div class="entry-chooser-intro">
        <h2 class="entry-chooser-heading">How would you like to add?</h2>
        <p class="entry-chooser-subtitle">Scan a receipt, import a statement, or fill in manually</p>
      </div>

      <div class="entry-scan-card">
        <button type="button" class="entry-method entry-method-scan" disabled title={SCAN_UNAVAILABLE}>
          <span class="entry-method-icon">
            <ReceiptIcon size={26} />
          </span>
          <span class="entry-method-text">
            <span class="entry-method-title">Scan Receipt</span>
            <span class="entry-method-subtitle">AI reads &amp; fills everything</span>
          </span>
        </button>
        <div class="entry-scan-sources">
          <button type="button" class="btn btn-secondary entry-scan-source" disabled title={SCAN_UNAVAILABLE}>
            <CameraIcon /> Open Camera
          </button>
          <button type="button" class="btn btn-secondary entry-scan-source" disabled title={SCAN_UNAVAILABLE}>
            <ImageIcon /> Upload Photo
          </button>
        </div>
      </div>

      <button type="button" class="entry-method" disabled title={IMPORT_UNAVAILABLE}>
        <span class="entry-method-icon">
          <DocumentIcon size={22} />
        </span>
        <span class="entry-method-text">
          <span class="entry-method-title">Import Statement</span>
          <span class="entry-method-subtitle">Bank or credit card PDF / image</span>
        </span>
      </button>

      <div class="entry-chooser-divider" role="separator">
        <span>or</span>
      </div>

      <button type="button" class="entry-method entry-method-manual" disabled={disabled} onClick={onManual}>
        <span class="entry-method-icon">
          <PencilIcon size={22} />
        </span>
        <span class="entry-method-text">
          <span class="entry-method-title">Enter Manually</span>
          <span class="entry-method-subtitle">Fill in the transaction details</span>
        </span>
      </button>
    </div>
  );
}
