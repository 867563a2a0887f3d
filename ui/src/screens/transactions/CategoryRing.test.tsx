import type { VNode } from "preact";
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import type { Ring } from "../../bridge";
import { CategoryRing } from "./CategoryRing";

const RING: Ring = {
  label: "Expenses",
  accent: "#FF6B5E",
  totalText: "$150.00",
  slices: [
    { name: "Food", color: "#f97316", value: 100, percentText: "67%", valueText: "$100.00" },
    { name: "Rent", color: "#3B7DD8", value: 40, percentText: "27%", valueText: "$40.00" },
    { name: "Others", color: "#5B6E8C", value: 10, percentText: "7%", valueText: "$10.00" },
  ],
};

let container: HTMLElement | undefined;

afterEach(() => {
  if (container) {
    act(() => render(null, container!));
    container.remove();
    container = undefined;
  }
});

async function show(node: VNode): Promise<HTMLElement> {
  container = document.createElement("div");
  document.body.append(container);
  await act(async () => render(node, container!));
  return container;
}

async function pointer(element: Element, type: "mouseenter" | "mouseleave") {
  await act(async () => {
    element.dispatchEvent(new MouseEvent(type, { bubbles: false }));
  });
}

const centre = (root: HTMLElement) => root.querySelector<HTMLElement>('[data-testid="ring-centre"]')!;
const centreParts = (root: HTMLElement) => [...centre(root).children].map((part) => part.textContent);

describe("category ring", () => {
  it("draws a slice per entry in its colour, the heading and the legend", async () => {
    const root = await show(<CategoryRing ring={RING} />);
    const slices = [...root.querySelectorAll("path")];
    expect(slices.map((p) => p.getAttribute("fill"))).toEqual(["#f97316", "#3B7DD8", "#5B6E8C"]);
    expect(slices.every((p) => (p.getAttribute("d") ?? "").startsWith("M"))).toBe(true);
    expect(root.querySelector("svg")?.getAttribute("viewBox")).toBe("-64 -64 128 128");
    expect(root.querySelector(".category-ring-heading")?.textContent).toBe("Expenses$150.00");
    expect([...root.querySelectorAll(".category-ring-entry")].map((li) => li.textContent)).toEqual([
      "Food67%$100.00",
      "Rent27%$40.00",
      "Others7%$10.00",
    ]);
  });

  it.each([
    ["a slice", (root: HTMLElement) => root.querySelectorAll("path")[1]],
    ["a legend line", (root: HTMLElement) => root.querySelectorAll(".category-ring-entry")[1]],
  ])("the centre counts the slices, and tells the one under the pointer on %s", async (_, target) => {
    const root = await show(<CategoryRing ring={RING} />);
    expect(centreParts(root)).toEqual(["3", "Categories"]);
    await pointer(target(root), "mouseenter");
    expect(centreParts(root)).toEqual(["Rent", "27%", "$40.00"]);
    expect(centre(root).querySelector<HTMLElement>(".ring-centre-percent")?.style.color).toBe("#FF6B5E");
    await pointer(target(root), "mouseleave");
    expect(centreParts(root)).toEqual(["3", "Categories"]);
  });
});
