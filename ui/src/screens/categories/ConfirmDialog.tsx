// A question before something is removed; its words come from the core.
import type { VNode } from "preact";
import type { Confirmation } from "../../bridge";
import { Dialog } from "../../common/Dialog";
import "./categories.css";

export function ConfirmDialog({
  confirmation,
  onConfirm,
  onCancel,
}: {
  confirmation: Confirmation;
  onConfirm(): void;
  onCancel(): void;
}): VNode {
  return (
    <Dialog labelledBy="confirm-title" describedBy="confirm-message" onClose={onCancel} class="category-dialog">
      <h2 id="confirm-title" class="category-dialog-title">
        {confirmation.title}
      </h2>
      <p id="confirm-message" class="category-confirm-message">
        {confirmation.message}
      </p>
      <div class="category-dialog-buttons">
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
