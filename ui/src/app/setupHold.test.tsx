import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import { SetupHoldProvider, useSetupHold, type ReleaseHold, type SetupHold } from "./setupHold";

let container: HTMLElement | undefined;
let hold: SetupHold | undefined;

afterEach(() => {
  if (container) act(() => render(null, container!));
  container?.remove();
  container = undefined;
  hold = undefined;
});

function Holder(): null {
  hold = useSetupHold();
  return null;
}

function mount(withHolder: boolean) {
  container = document.createElement("div");
  document.body.append(container);
  const draw = (holder: boolean) =>
    act(() =>
      render(
        <SetupHoldProvider>{(held) => <>{holder && <Holder />}<output>{held ? "held" : "free"}</output></>}</SetupHoldProvider>,
        container!,
      ),
    );
  draw(withHolder);
  return { held: () => container!.querySelector("output")?.textContent, redraw: draw };
}

describe("the setup hold", () => {
  it("is held while any hold is taken, and a second release changes nothing", () => {
    const view = mount(true);
    expect(view.held()).toBe("free");
    let first: ReleaseHold = () => undefined;
    let second: ReleaseHold = () => undefined;
    act(() => {
      first = hold!.acquire();
      second = hold!.acquire();
    });
    expect(view.held()).toBe("held");
    act(() => first());
    act(() => first());
    expect(view.held()).toBe("held");
    act(() => second());
    expect(view.held()).toBe("free");
  });

  it("lets go of what a component still holds when it goes away", () => {
    const view = mount(true);
    act(() => void hold!.acquire());
    expect(view.held()).toBe("held");
    view.redraw(false);
    expect(view.held()).toBe("free");
  });

  it("holds nothing outside a provider", () => {
    container = document.createElement("div");
    act(() => render(<Holder />, container!));
    expect(() => hold!.acquire()()).not.toThrow();
  });
});
