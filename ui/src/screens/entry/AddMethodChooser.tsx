// How the user adds: scanning a receipt, importing a statement, or typing it
// in. While a scan runs its buttons wait for it, and so does typing, whose
// form the scan is about to fill.
import type { VNode } from "preact";
import { PencilIcon } from "../common/actionIcons";
import { CameraIcon, DocumentIcon, ImageIcon, ReceiptIcon } from "./entryIcons";

export interface AddMethodChooserProps {
  // No store view yet: nothing can start.
  disabled: boolean;
  scanning: boolean;
  onScan(): void;
  onCamera(): void;
  onUpload(): void;
  onImport(): void;
  onManual(): void;
}

export function AddMethodChooser({
  disabled,
  scanning,
  onScan,
  onCamera,
  onUpload,
  onImport,
  onManual,
}: AddMethodChooserProps): VNode {
  const scanOff = disabled || scanning;
  return (
    <div class="entry-chooser">
      <div class="entry-chooser-intro">
        <h2 class="entry-chooser-heading">How would you like to add?</h2>
        <p class="entry-chooser-subtitle">Scan a receipt, import a statement, or fill in manually</p>
      </div>

      <div class="entry-scan-card">
        <button type="button" class="entry-method entry-method-scan" disabled={scanOff} onClick={onScan}>
          <span class="entry-method-icon">
            <ReceiptIcon size={26} />
          </span>
          <span class="entry-method-text">
            <span class="entry-method-title">{scanning ? "Scanning…" : "Scan Receipt"}</span>
            <span class="entry-method-subtitle">AI reads &amp; fills everything</span>
          </span>
        </button>
        <div class="entry-scan-sources">
          <button type="button" class="btn btn-secondary entry-scan-source" disabled={scanOff} onClick={onCamera}>
            <CameraIcon /> Open Camera
          </button>
          <button type="button" class="btn btn-secondary entry-scan-source" disabled={scanOff} onClick={onUpload}>
            <ImageIcon /> Upload Photo
          </button>
        </div>
      </div>

      <button type="button" class="entry-method" disabled={disabled} onClick={onImport}>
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

      <button type="button" class="entry-method entry-method-manual" disabled={scanOff} onClick={onManual}>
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
