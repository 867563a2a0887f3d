import { describe, expect, it } from "vitest";
import { applyBoxInput, applyPaste, boxKeyAction, codeOf, emptyBoxes, firstEmptyBox, isComplete } from "./codeBoxes";

const boxes = (text: string) => text.split("").map((c) => (c === "_" ? "" : c));
const shown = (list: readonly string[]) => list.map((b) => b || "_").join("");

describe("typing into a code box", () => {
  it.each([
    // before, box, new value, after, focus, submit
    ["______", 0, "4", "4_____", 1, false],
    ["4_____", 0, "47", "7_____", 1, false], // one character more: the typed digit is the last one
    ["4_____", 0, "4a", "4_____", 0, false], // a typed letter changes nothing
    ["______", 2, "x", "______", 2, false],
    ["12345_", 5, "6", "123456", 5, true], // the sixth box completes the code
    ["1234_6", 4, "5", "123456", 5, false], // a digit typed elsewhere does not submit
    ["12____", 1, "", "1_____", 1, false], // deleting empties the box and keeps the focus
    ["______", 1, "789", "_789__", 4, false], // several digits fill from that box
    ["______", 3, "7890", "___789", 5, false], // …as far as boxes last, focus at most the sixth
    ["______", 3, "482913", "482913", 5, true], // six digits start at the first box
    ["9_____", 4, "1234567", "123456", 5, true],
    ["______", 0, "12", "12____", 2, false], // two digits at once into an empty box
    ["12____", 2, "3 4", "1234__", 4, false], // separators are dropped
  ])("%s, box %i receives %j → %s", (before, index, value, after, focus, submits) => {
    const change = applyBoxInput(boxes(before), index, value);
    expect(shown(change.boxes)).toBe(after);
    expect(change.focus).toBe(focus);
    expect(change.submit).toBe(submits);
  });

  it("never changes the boxes it was given", () => {
    const before = boxes("12____");
    applyBoxInput(before, 2, "3");
    expect(shown(before)).toBe("12____");
  });
});

describe("pasting a code", () => {
  it.each([
    ["______", "4 8 2 9 1 3", "482913", 5, true], // six digits separated by spaces fill all and submit
    ["______", "Your code: 482-913.", "482913", 5, true],
    ["______", "12", "12____", 2, false],
    ["___999", "123", "123999", 3, true], // fills from the first box, keeps the rest
    ["______", "1234567890", "123456", 5, true],
  ])("%s + paste %j → %s", (before, text, after, focus, submits) => {
    const change = applyPaste(boxes(before), text)!;
    expect(shown(change.boxes)).toBe(after);
    expect(change.focus).toBe(focus);
    expect(change.submit).toBe(submits);
  });

  it("ignores a paste without digits", () => {
    expect(applyPaste(emptyBoxes(), "no digits here")).toBeNull();
  });
});

describe("keys in the code boxes", () => {
  it.each([
    ["12____", 2, "Backspace", { kind: "focus", index: 1 }], // empty box: move back
    ["123___", 2, "Backspace", null], // filled box: the input deletes its digit
    ["______", 0, "Backspace", null],
    ["______", 3, "ArrowLeft", { kind: "focus", index: 2 }],
    ["______", 0, "ArrowLeft", null],
    ["______", 3, "ArrowRight", { kind: "focus", index: 4 }],
    ["______", 5, "ArrowRight", null],
    ["12____", 1, "Enter", { kind: "submit" }],
    ["______", 1, "a", null],
  ])("%s, box %i, %s", (before, index, key, action) => {
    expect(boxKeyAction(boxes(before), index, key)).toEqual(action);
  });
});

describe("the code", () => {
  it.each([
    ["482913", true, 5],
    ["48291_", false, 5],
    ["4_2913", false, 1],
    ["______", false, 0],
  ])("%s complete: %s, first empty box %i", (text, complete, firstEmpty) => {
    expect(isComplete(boxes(text))).toBe(complete);
    expect(firstEmptyBox(boxes(text))).toBe(firstEmpty);
  });

  it("joins the boxes", () => {
    expect(codeOf(boxes("482913"))).toBe("482913");
  });
});
