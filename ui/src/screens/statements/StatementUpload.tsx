// The upload stage: a drop area that is also the button for the file
// chooser, the last error, and where the file goes.
import type { VNode } from "preact";
import { useDropArea } from "../../common/fileDrop";
import { AlertIcon } from "../../common/icons";
import { DocumentIcon } from "../entry/entryIcons";

export const FILE_NOTE =
  "Your file is sent to the AI service the server is set up with, or read on the server itself, and is not stored anywhere.";

export function StatementUpload({
  error,
  onDrop,
  onChoose,
}: {
  error: string | null;
  onDrop(file: File): void;
  onChoose(): void;
}): VNode {
  const drop = useDropArea<HTMLButtonElement>(onDrop);
  return (
    <div class="statement-upload">
      <button
        type="button"
        class={`statement-drop${drop.dragging ? " is-dragging" : ""}`}
        data-autofocus
        onClick={onChoose}
        ref={drop.ref}
      >
        <span class="entry-method-icon">
          <DocumentIcon size={24} />
        </span>
        <span class="statement-drop-title">Drop your statement here</span>
        <span class="statement-drop-hint">PDF or image — bank &amp; credit card statements</span>
      </button>
      {error !== null && (
        <p class="form-error" role="alert">
          <AlertIcon />
          <span>{error}</span>
        </p>
      )}
      <p class="statement-note">{FILE_NOTE}</p>
    </div>
  );
}

export function StatementReading({ fileName }: { fileName: string }): VNode {
  return (
    <div class="statement-reading" role="status">
      <span class="statement-reading-spinner" aria-hidden="true" />
      <p class="statement-reading-title">Reading {fileName}…</p>
      <p class="statement-reading-hint">Extracting transactions</p>
    </div>
  );
}
