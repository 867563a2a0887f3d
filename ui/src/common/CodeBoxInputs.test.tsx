import type { VNode } from "preact";
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { settle, typeKeys } from "../testing/appHarness";
import { CodeBoxInputs, useCodeBoxes, type CodeBoxesControl } from "./CodeBoxInputs";

let container: HTMLElement;
let outside: HTMLButtonElement;
let control: CodeBoxesControl;
let submitted: string[];

function Boxes(): VNode {
  control = useCodeBoxes({ onSubmit: (boxes) => submitted.push(boxes.join("")) });
  return <CodeBoxInputs control={control} label="Code" />;
}

beforeEach(async () => {
  vi.useFakeTimers();
  submitted = [];
  outside = document.createElement("button");
  container = document.createElement("div");
  document.body.append(outside, container);
  await act(async () => render(<Boxes />, container));
});

afterEach(() => {
  act(() => render(null, container));
  container.remove();
  outside.remove();
  vi.useRealTimers();
});

const box = (i: number) => container.querySelector<HTMLInputElement>(`[data-testid="code-box-${i}"]`)!;
const values = () => [0, 1, 2, 3, 4, 5].map((i) => box(i).value || "_").join("");

describe("the first box's focus", () => {
  it("takes the focus while nothing is typed", async () => {
    outside.focus();
    act(() => control.focusFirstBox());
    expect(document.activeElement).toBe(box(0));
  });

  it.each([
    ["a burst under way", () => typeKeys("48"), 2],
    ["a digit typed before the focus went elsewhere", () => (typeKeys("4"), outside.focus()), "outside"],
  ] as const)("stays where it is with %s", async (_label, typed, expected) => {
    box(0).focus();
    await act(async () => {
      typed();
      control.focusFirstBox();
    });
    expect(document.activeElement).toBe(expected === "outside" ? outside : box(expected));
  });

  it("lets a six-digit burst land whole when it comes due half-way", async () => {
    box(0).focus();
    await act(async () => {
      typeKeys("123");
      control.focusFirstBox();
      typeKeys("456");
    });
    await settle();
    expect(values()).toBe("123456");
    expect(submitted).toEqual(["123456"]);
  });
});
