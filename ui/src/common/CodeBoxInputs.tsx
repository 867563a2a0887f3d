// The six digit boxes of a confirmation code, shared by every screen that asks
// for one: the boxes' state, their focus, and the typing, pasting and key rules
// of account/codeBoxes. The owner decides what a change that may complete the
// code means and what submitting does.
import type { VNode } from "preact";
import { useCallback, useMemo, useRef, useState } from "preact/hooks";
import {
  applyBoxInput,
  applyPaste,
  boxKeyAction,
  CODE_LENGTH,
  emptyBoxes,
  type BoxChange,
  type CodeBoxes,
} from "../account/codeBoxes";

export interface CodeBoxesOptions {
  // Called with the boxes when the code is to be submitted (Enter, or a change
  // that `submitsOn` accepts).
  onSubmit: (boxes: CodeBoxes) => void;
  // Whether a change submits at once; by default the change's own verdict.
  submitsOn?: (change: BoxChange) => boolean;
}

export interface CodeBoxesControl {
  boxes: readonly string[];
  // The boxes as the last event left them: events may come faster than renders.
  current(): CodeBoxes;
  focusBox(index: number): void;
  // Focuses the first box unless the user has begun: a focus that comes late
  // (a dialog still rising, a screen's first paint) would otherwise pull the
  // caret back to the first box in the middle of a burst of digits, and the
  // rest of the code would overwrite what was already typed.
  focusFirstBox(): void;
  clear(): void;
  // For <CodeBoxInputs>.
  inputs: { current: (HTMLInputElement | null)[] };
  onInput(index: number, event: Event): void;
  onPaste(event: ClipboardEvent): void;
  onKeyDown(index: number, event: KeyboardEvent): void;
}

export function useCodeBoxes(options: CodeBoxesOptions): CodeBoxesControl {
  const [boxes, setBoxes] = useState<string[]>(emptyBoxes);
  const latest = useRef<CodeBoxes>(boxes);
  const inputs = useRef<(HTMLInputElement | null)[]>([]);
  // The owner's newest callbacks, so the handlers below can stay the same.
  const owner = useRef(options);
  owner.current = options;

  const focusBox = useCallback((index: number) => {
    const input = inputs.current[index];
    if (input) {
      input.focus();
      input.select();
    }
  }, []);

  const focusFirstBox = useCallback(() => {
    const typing = inputs.current.some((input) => input !== null && input === document.activeElement);
    if (typing || latest.current.some((box) => box !== "")) return;
    focusBox(0);
  }, [focusBox]);

  const control = useMemo(() => {
    const show = (next: string[]) => {
      latest.current = next;
      setBoxes(next);
    };
    const apply = (change: BoxChange) => {
      show(change.boxes);
      focusBox(change.focus);
      const submits = owner.current.submitsOn ?? ((c: BoxChange) => c.submit);
      if (submits(change)) owner.current.onSubmit(change.boxes);
    };
    return {
      current: () => latest.current,
      focusBox,
      focusFirstBox,
      clear: () => show(emptyBoxes()),
      inputs,
      onInput(index: number, event: Event) {
        const input = event.currentTarget as HTMLInputElement;
        const change = applyBoxInput(latest.current, index, input.value);
        // The box shows what the rules kept, even when nothing changed.
        input.value = change.boxes[index];
        apply(change);
      },
      onPaste(event: ClipboardEvent) {
        event.preventDefault();
        const change = applyPaste(latest.current, event.clipboardData?.getData("text") ?? "");
        if (change) apply(change);
      },
      onKeyDown(index: number, event: KeyboardEvent) {
        const action = boxKeyAction(latest.current, index, event.key);
        if (!action) return;
        event.preventDefault();
        if (action.kind === "focus") focusBox(action.index);
        else owner.current.onSubmit(latest.current);
      },
    };
  }, [focusBox, focusFirstBox]);

  return { ...control, boxes };
}

export interface CodeBoxInputsProps {
  control: CodeBoxesControl;
  // The group's accessible name.
  label: string;
}

export function CodeBoxInputs({ control, label }: CodeBoxInputsProps): VNode {
  return (
    <div class="code-boxes" role="group" aria-label={label}>
      {control.boxes.map((digit, index) => (
        <input
          key={index}
          ref={(el) => {
            control.inputs.current[index] = el;
          }}
          class={`code-box${digit ? " filled" : ""}`}
          data-testid={`code-box-${index}`}
          value={digit}
          inputMode="numeric"
          autoComplete={index === 0 ? "one-time-code" : "off"}
          aria-label={`Digit ${index + 1} of ${CODE_LENGTH}`}
          onInput={(event) => control.onInput(index, event)}
          onPaste={control.onPaste}
          onKeyDown={(event) => control.onKeyDown(index, event)}
          onFocus={(event) => (event.currentTarget as HTMLInputElement).select()}
        />
      ))}
    </div>
  );
}
