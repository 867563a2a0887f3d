import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, settle, type Deferred } from "../../testing/appHarness";
import { useViewFigures, type ViewFigures } from "./useViewFigures";

interface Question {
  viewId: string | null;
  revision: number;
  month?: number;
}

let container: HTMLElement;
let latest: ViewFigures<string>;
let asked: { viewId: string; month?: number; answer: Deferred<string> }[];
const failures: unknown[] = [];

function Probe({ viewId, revision, month }: Question) {
  latest = useViewFigures(
    viewId,
    revision,
    (id) => {
      if (month === undefined) return null;
      const answer = deferred<string>();
      asked.push({ viewId: id, month, answer });
      return answer.promise;
    },
    (reason) => failures.push(reason),
    [month],
  );
  return null;
}

async function show(question: Question): Promise<void> {
  await act(async () => render(<Probe {...question} />, container));
  await settle();
}

async function answer(index: number, how: { figures?: string; failure?: string }): Promise<void> {
  await act(async () => {
    if (how.figures !== undefined) asked[index].answer.resolve(how.figures);
    else asked[index].answer.reject({ code: "read", message: how.failure });
  });
  await settle();
}

beforeEach(() => {
  vi.useFakeTimers();
  asked = [];
  failures.length = 0;
  container = document.createElement("div");
  document.body.append(container);
});

afterEach(async () => {
  await act(async () => render(null, container));
  container.remove();
  vi.useRealTimers();
});

describe("useViewFigures", () => {
  it("asks nothing without a view or a question, then once per view, revision and key", async () => {
    await show({ viewId: null, revision: 0, month: 3 });
    await show({ viewId: "v1", revision: 0 });
    expect(asked).toEqual([]);
    await show({ viewId: "v1", revision: 0, month: 3 });
    await show({ viewId: "v1", revision: 0, month: 3 });
    await show({ viewId: "v1", revision: 1, month: 3 });
    await show({ viewId: "v1", revision: 1, month: 4 });
    expect(asked.map(({ viewId, month }) => ({ viewId, month }))).toEqual([
      { viewId: "v1", month: 3 },
      { viewId: "v1", month: 3 },
      { viewId: "v1", month: 4 },
    ]);
  });

  it("drops an answer that comes after a newer question was asked, whether it brings figures or a failure", async () => {
    await show({ viewId: "v1", revision: 0, month: 1 });
    await show({ viewId: "v1", revision: 0, month: 2 });
    await show({ viewId: "v1", revision: 0, month: 3 });
    await answer(2, { figures: "March" });
    await answer(0, { figures: "January" });
    await answer(1, { failure: "gone" });
    expect(latest).toEqual({ figures: "March", readError: null });
    // Still worth a line in the log.
    expect(failures).toHaveLength(1);
  });

  it("keeps the last figures beside a failed read, and forgets the failure once a read succeeds", async () => {
    await show({ viewId: "v1", revision: 0, month: 1 });
    await answer(0, { figures: "January" });
    await show({ viewId: "v1", revision: 1, month: 1 });
    await answer(1, { failure: "The ledger could not be read." });
    expect(latest).toEqual({ figures: "January", readError: "The ledger could not be read." });
    await show({ viewId: "v1", revision: 2, month: 1 });
    await answer(2, { figures: "January again" });
    expect(latest).toEqual({ figures: "January again", readError: null });
  });
});
