// Small pieces the settings tabs share: a labelled field, inputs that keep
// what is being typed while the core's view catches up, a chooser, a result
// line, a section and an information card.
import type { ComponentChildren, VNode } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import type { ChoiceEntry, ResultLine } from "../../bridge";

export function Field({
  id,
  label,
  hint,
  children,
}: {
  id: string;
  label: string;
  hint?: ComponentChildren;
  children: ComponentChildren;
}): VNode {
  return (
    <div class="field">
      <label class="field-label" for={id}>
        {label}
      </label>
      {children}
      {hint != null && hint !== "" && <p class="settings-hint">{hint}</p>}
    </div>
  );
}

// The typed text stays as typed while the field has the focus; the core's
// value takes over whenever it changes otherwise.
function useTypedText(value: string) {
  const [text, setText] = useState(value);
  const focused = useRef(false);
  useEffect(() => {
    if (!focused.current) setText(value);
  }, [value]);
  return {
    text,
    setText,
    focus: () => (focused.current = true),
    blur: () => (focused.current = false),
  };
}

interface InputProps {
  id: string;
  value: string;
  onValue: (value: string) => void;
  type?: string;
  placeholder?: string;
  list?: string;
  disabled?: boolean;
  autoComplete?: string;
  spellcheck?: boolean;
  class?: string;
  "aria-label"?: string;
}

export function DraftInput({ value, onValue, class: className, ...rest }: InputProps): VNode {
  const typed = useTypedText(value);
  return (
    <input
      {...rest}
      class={`field-input${className ? ` ${className}` : ""}`}
      value={typed.text}
      onFocus={typed.focus}
      onBlur={typed.blur}
      onInput={(event) => {
        const next = event.currentTarget.value;
        typed.setText(next);
        onValue(next);
      }}
    />
  );
}

export function DraftTextArea({
  id,
  value,
  onValue,
  placeholder,
  rows = 2,
}: {
  id: string;
  value: string;
  onValue: (value: string) => void;
  placeholder?: string;
  rows?: number;
}): VNode {
  const typed = useTypedText(value);
  return (
    <textarea
      id={id}
      class="field-input settings-textarea"
      rows={rows}
      placeholder={placeholder}
      value={typed.text}
      onFocus={typed.focus}
      onBlur={typed.blur}
      onInput={(event) => {
        const next = event.currentTarget.value;
        typed.setText(next);
        onValue(next);
      }}
    />
  );
}

export function Chooser({
  id,
  value,
  entries,
  onChoose,
  disabled,
  label,
}: {
  id: string;
  value: string;
  entries: ChoiceEntry[];
  onChoose: (value: string) => void;
  disabled?: boolean;
  label?: string;
}): VNode {
  return (
    <select
      id={id}
      class="field-input settings-select"
      value={value}
      disabled={disabled}
      aria-label={label}
      onChange={(event) => onChoose(event.currentTarget.value)}
    >
      {entries.map((entry) => (
        <option key={entry.value} value={entry.value}>
          {entry.label}
        </option>
      ))}
    </select>
  );
}

export function Result({ line, testId }: { line: ResultLine | null; testId?: string }): VNode | null {
  if (!line) return null;
  return (
    <p class={`settings-result${line.ok ? " is-ok" : " is-error"}`} role="status" data-testid={testId}>
      {line.text}
    </p>
  );
}

export function Section({
  title,
  lead,
  aside,
  children,
  testId,
}: {
  title: string;
  lead?: ComponentChildren;
  aside?: ComponentChildren;
  children: ComponentChildren;
  testId?: string;
}): VNode {
  return (
    <section class="settings-section" data-testid={testId}>
      <header class="settings-section-head">
        <div>
          <h2 class="settings-section-title">{title}</h2>
          {lead && <div class="settings-section-lead">{lead}</div>}
        </div>
        {aside}
      </header>
      {children}
    </section>
  );
}

export function InfoCard({ kicker, title, text }: { kicker: string; title: string; text: string }): VNode {
  return (
    <div class="settings-info">
      <span class="settings-info-kicker">{kicker}</span>
      <strong class="settings-info-title">{title}</strong>
      <p class="settings-info-text">{text}</p>
    </div>
  );
}

// The suggestions of a model field.
export function ModelList({ id, models }: { id: string; models: { id: string; name: string }[] }): VNode {
  return (
    <datalist id={id}>
      {models.map((m) => (
        <option key={m.id} value={m.id}>
          {m.name !== m.id ? m.name : undefined}
        </option>
      ))}
    </datalist>
  );
}
