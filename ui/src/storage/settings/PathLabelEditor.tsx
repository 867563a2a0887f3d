// The local file's path label with its editor. The label only names where
// the file is kept; the core stores it and tells what to show.
import type { VNode } from "preact";
import { useEffect, useState } from "preact/hooks";
import { settings, type PathLabel } from "../../bridge";
import { useFocusOnOpen } from "../../screens/common/useFocusOnOpen";
import { PencilIcon } from "../../screens/common/actionIcons";
import { failureText } from "./SettingsParts";

const EXAMPLE_PATH = "C:\\Users\\you\\OneDrive\\Quavel\\quavel.sqlite";

// The core's label, read again whenever `version` changes (after a storage
// action the place may be another file).
export function usePathLabel(version: unknown): [PathLabel | null, (label: PathLabel) => void] {
  const [label, setLabel] = useState<PathLabel | null>(null);
  useEffect(() => {
    let current = true;
    settings.pathLabel().then(
      (answer) => current && setLabel(answer),
      () => current && setLabel(null),
    );
    return () => {
      current = false;
    };
  }, [version]);
  return [label, setLabel];
}

function LabelField({
  start,
  onSave,
  onCancel,
}: {
  start: string;
  onSave(text: string): void;
  onCancel(): void;
}): VNode {
  const [text, setText] = useState(start);
  const input = useFocusOnOpen();
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter") {
      event.preventDefault();
      onSave(text);
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      onCancel();
    }
  };
  return (
    <div class="settings-path-editor">
      <input
        ref={input}
        class="field-input"
        aria-label="Local file path label"
        value={text}
        placeholder={EXAMPLE_PATH}
        spellcheck={false}
        onInput={(event) => setText((event.currentTarget as HTMLInputElement).value)}
        onKeyDown={onKeyDown}
      />
      <div class="settings-path-buttons">
        <button type="button" class="btn btn-primary" onClick={() => onSave(text)}>
          Save
        </button>
        <button type="button" class="btn btn-secondary" onClick={onCancel}>
          Cancel
        </button>
      </div>
      <p class="settings-field-note">
        Label your storage location to easily identify which folder or drive your database is kept in.
      </p>
    </div>
  );
}

export function PathLabelEditor({
  label,
  onSaved,
  onError,
}: {
  label: PathLabel;
  onSaved(label: PathLabel): void;
  onError(text: string): void;
}): VNode {
  const [editing, setEditing] = useState(false);
  const save = (text: string) => {
    settings.setPathLabel(text).then(
      (answer) => {
        setEditing(false);
        onSaved(answer);
      },
      (reason) => onError(failureText(reason, "Could not save the path label.")),
    );
  };
  return editing ? (
    <LabelField start={label.editText} onSave={save} onCancel={() => setEditing(false)} />
  ) : (
    <span class="settings-path">
      <code class="settings-path-text" data-testid="path-label" title={label.shown}>
        {label.shown}
      </code>
      <button
        type="button"
        class="settings-path-edit"
        title="Edit local file path label"
        aria-label="Edit local file path label"
        onClick={() => setEditing(true)}
      >
        <PencilIcon size={14} />
        <span>Edit</span>
      </button>
    </span>
  );
}
