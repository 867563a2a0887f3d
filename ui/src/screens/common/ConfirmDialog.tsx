// A question before something is removed; its words come from the core.
// `class` sizes the dialog box like the screen's other dialogs.
import type { VNode } from "preact";
import type { Confirmation } from "../../bridge";
import { Dialog } from "../../common/Dialog";
import "./confirmDialog.css";

export function ConfirmDialog({
  confirmation,
  onConfirm,
  onCancel,
  class: boxClass,
}: {
  confirmation: Confirmation;
  onConfirm(): void;
  onCancel(): void;
  class?: string;
}): VNode {
  return (
    <Dialog labelledBy="confirm-title" describedBy="confirm-message" onClose={onCancel} class={boxClass}>
      <h2 id="confirm-title" class="confirm-dialog-title">
        {confirmation.title}
      </h2>
      <p id="confirm-message" class="confirm-dialog-message">
        {confirmation.message}
      </p>
      <div class="confirm-dialog-buttons">
        <button type="button" class="btn btn-secondary" data-autofocus onClick={onCancel}>
          {confirmation.cancelLabel || "Cancel"}
        </button>
        <button
          type="button"
          class={`btn ${confirmation.destructive ? "btn-danger" : "btn-primary"}`}
          onClick={onConfirm}
        >
          {confirmation.confirmLabel}
        </button>
      </div>
    </Dialog>
  );
}
