// The six boxes of a confirmation code: what typing, pasting and the keys do
// to the boxes and the focus. Pure, so every rule can be checked on its own.

export const CODE_LENGTH = 6;

export type CodeBoxes = readonly string[];

export interface BoxChange {
  boxes: string[];
  // The box to focus next.
  focus: number;
  // Submit now: every box holds a digit after an input that may complete the code.
  submit: boolean;
}

export function emptyBoxes(): string[] {
  return Array.from({ length: CODE_LENGTH }, () => "");
}

export function digitsOf(text: string): string {
  return text.replace(/\D/g, "");
}

export function isComplete(boxes: CodeBoxes): boolean {
  return boxes.length === CODE_LENGTH && boxes.every((box) => /^\d$/.test(box));
}

export function codeOf(boxes: CodeBoxes): string {
  return boxes.join("");
}

// The first box without a digit, or the last box when all are filled.
export function firstEmptyBox(boxes: CodeBoxes): number {
  const index = boxes.findIndex((box) => !/^\d$/.test(box));
  return index < 0 ? CODE_LENGTH - 1 : index;
}

const lastBox = CODE_LENGTH - 1;
const clampBox = (index: number) => Math.max(0, Math.min(lastBox, index));

// Several digits at once, from `start`: fills boxes while digits and boxes
// last, and focuses the box after the last one filled (at most the sixth).
function fillFrom(boxes: CodeBoxes, start: number, digits: string): BoxChange {
  const next = [...boxes];
  let index = start;
  for (const digit of digits) {
    if (index > lastBox) break;
    next[index++] = digit;
  }
  return { boxes: next, focus: clampBox(index), submit: isComplete(next) };
}

// The box at `index` now holds `value` (what the input shows after the
// change); `previous` is what it held before.
export function applyBoxInput(boxes: CodeBoxes, index: number, value: string): BoxChange {
  const previous = boxes[index] ?? "";
  const digits = digitsOf(value);

  // One character more than the box held: the user typed; the typed digit is
  // the last one.
  if (value.length === previous.length + 1 && value.length <= 2) {
    const typed = value.slice(-1);
    if (!/^\d$/.test(typed)) return { boxes: [...boxes], focus: index, submit: false };
    const next = [...boxes];
    next[index] = typed;
    const submit = index === lastBox && isComplete(next);
    return { boxes: next, focus: clampBox(index + 1), submit };
  }

  if (digits.length === 0) {
    const next = [...boxes];
    next[index] = "";
    return { boxes: next, focus: index, submit: false };
  }

  if (digits.length === 1) {
    const next = [...boxes];
    next[index] = digits;
    const submit = index === lastBox && isComplete(next);
    return { boxes: next, focus: clampBox(index + 1), submit };
  }

  // Several digits arrived at once (typed fast, pasted, or filled in by the
  // system): a whole code starts at the first box.
  return fillFrom(boxes, digits.length >= CODE_LENGTH ? 0 : index, digits);
}

// A paste anywhere fills from the first box.
export function applyPaste(boxes: CodeBoxes, text: string): BoxChange | null {
  const digits = digitsOf(text);
  if (digits.length === 0) return null;
  return fillFrom(boxes, 0, digits);
}

export type BoxKeyAction = { kind: "focus"; index: number } | { kind: "submit" } | null;

// Keys the boxes handle themselves; null leaves the key to the input.
export function boxKeyAction(boxes: CodeBoxes, index: number, key: string): BoxKeyAction {
  switch (key) {
    case "Backspace":
      return boxes[index] === "" && index > 0 ? { kind: "focus", index: index - 1 } : null;
    case "ArrowLeft":
      return index > 0 ? { kind: "focus", index: index - 1 } : null;
    case "ArrowRight":
      return index < lastBox ? { kind: "focus", index: index + 1 } : null;
    case "Enter":
      return { kind: "submit" };
    default:
      return null;
  }
}
