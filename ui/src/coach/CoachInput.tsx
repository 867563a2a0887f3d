// The question box: one line high, growing with what is typed; Enter sends,
// Shift+Enter starts a new line. The box keeps the text; the placeholder and
// whether it may be used come from the core.
import type { VNode } from "preact";
import { useLayoutEffect, useRef } from "preact/hooks";
import { Spinner } from "../common/fields";
import { LockIcon, SendIcon } from "./coachIcons";

export interface CoachInputProps {
  text: string;
  onText(text: string): void;
  onSend(): void;
  placeholder: string;
  locked: boolean; // too little data
  waiting: boolean;
}

export function CoachInput({ text, onText, onSend, placeholder, locked, waiting }: CoachInputProps): VNode {
  const box = useRef<HTMLTextAreaElement>(null);

  // Grows with its lines up to the height the stylesheet allows.
  useLayoutEffect(() => {
    const area = box.current;
    if (!area) return;
    area.style.height = "auto";
    if (area.scrollHeight > 0) area.style.height = `${area.scrollHeight}px`;
  }, [text]);

  const canSend = !locked && !waiting && text.trim() !== "";
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Enter" || event.shiftKey || event.isComposing) return;
    event.preventDefault();
    if (canSend) onSend();
  };

  return (
    <form
      class="coach-input"
      onSubmit={(event) => {
        event.preventDefault();
        if (canSend) onSend();
      }}
    >
      <textarea
        ref={box}
        class="coach-input-box"
        rows={1}
        value={text}
        placeholder={placeholder}
        disabled={locked}
        onInput={(event) => onText((event.currentTarget as HTMLTextAreaElement).value)}
        onKeyDown={onKeyDown}
      />
      <button
        type="submit"
        class={`coach-send${locked ? " is-locked" : ""}`}
        aria-label="Send question"
        title="Send question"
        disabled={!canSend}
      >
        {waiting ? <Spinner /> : locked ? <LockIcon size={18} /> : <SendIcon size={18} />}
      </button>
    </form>
  );
}
