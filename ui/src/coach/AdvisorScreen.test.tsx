import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PULL_EXCLUDED_ATTRIBUTE } from "../app/layout/pullToRefresh";
import type { CoachState } from "../bridge";
import { buttonByText, click, deferred, mountApp, settle, signedIn, type MountedApp } from "../testing/appHarness";
import { hostError } from "../testing/fakeBridge";
import { SUGGESTIONS } from "./CoachChat";
import { coachState, figures, installFakeCoach, reply, user, type FakeCoach } from "./coachFixtures";

let app: MountedApp | undefined;
let core: FakeCoach;

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  app?.unmount();
  app = undefined;
  vi.useRealTimers();
});

async function mountCoach(start: CoachState, extra?: (bridge: MountedApp["bridge"]) => void): Promise<MountedApp> {
  app = await mountApp({
    route: "/advisor",
    state: signedIn({ isDatabaseOpen: true }),
    setup(bridge) {
      bridge.handle("store.open", () => ({ viewId: "v1" }));
      bridge.handle("store.close", () => ({}));
      core = installFakeCoach(bridge, start);
      extra?.(bridge);
    },
  });
  await settle();
  return app;
}

const screen = () => document.querySelector<HTMLElement>(".coach-screen")!;
const box = () => screen().querySelector<HTMLTextAreaElement>("textarea");
const sendButton = () => screen().querySelector<HTMLButtonElement>('button[aria-label="Send question"]')!;
const asked = () => app!.bridge.calls.filter((c) => c.name === "coach.ask").map((c) => c.args);
const bubbles = () =>
  [...screen().querySelectorAll<HTMLElement>(".coach-message:not(.is-waiting)")].map((m) => [
    m.dataset.role,
    m.querySelector(".coach-bubble")!.textContent,
  ]);
const errorText = () => screen().querySelector('[role="alert"] [data-testid="coach-error"]')?.textContent ?? null;
const dialog = () => document.querySelector<HTMLElement>('[role="dialog"]');

async function type(text: string) {
  await act(async () => {
    const area = box()!;
    area.value = text;
    area.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

async function key(name: string, shiftKey = false) {
  await act(async () => {
    box()!.dispatchEvent(new KeyboardEvent("keydown", { key: name, shiftKey, bubbles: true, cancelable: true }));
  });
  await settle();
}

describe("introduction", () => {
  it("stands instead of the chat until it is accepted, then the chat opens", async () => {
    await mountCoach(coachState({ acknowledged: false }));
    const intro = screen().querySelector<HTMLElement>('[data-testid="coach-intro"]')!;
    expect(intro.querySelector("h2")?.textContent).toBe("Your money coach");
    expect([...intro.querySelectorAll("h3")].map((h) => h.textContent)).toEqual([
      "This is a chatbot, not a financial adviser",
      "What it can and cannot see",
    ]);
    const lists = [...intro.querySelectorAll(".coach-share")].map((list) => [
      list.querySelector("h4")?.textContent,
      [...list.querySelectorAll("li")].map((li) => li.textContent),
    ]);
    expect(lists).toEqual([
      [
        "Shared",
        [
          "Your income, expense and net totals for the last few months",
          "How much you spent per category, and each category’s share",
          "A month-by-month income and expense trend",
          "Your budget limits and how much of each is used",
          "Your goal targets and progress",
        ],
      ],
      [
        "Never shared",
        [
          "Individual transactions, amounts or dates",
          "Merchant or payee names, and anything you typed in notes",
          "Wallet names, balances or any account identifier",
          "Your name, email or database passphrase",
        ],
      ],
    ]);
    expect(intro.textContent).toContain(
      "Ask about your spending, where your money goes, and what to do about it. Before you start, important things worth knowing.",
    );
    expect(intro.textContent).toContain(
      "Quavel will never ask you for a password, passphrase, card or account number in chat. Do not type one here.",
    );
    expect(box()).toBeNull();
    expect(screen().querySelector(".coach-title")).toBeNull();

    await click(buttonByText(screen(), "Got it — start chatting"));
    await settle();
    expect(app!.bridge.calls.filter((c) => c.name === "coach.acknowledge").map((c) => c.args)).toEqual([{ viewId: "v1" }]);
    expect(screen().querySelector('[data-testid="coach-intro"]')).toBeNull();
    expect(screen().querySelector(".coach-title")?.textContent).toBe("Money coach");
    expect(screen().querySelector(".coach-subtitle")?.textContent).toBe(
      "A chatbot, not a licensed adviser · reads a summary of your figures only",
    );
    expect(box()).not.toBeNull();
  });

  it("says why when the coach cannot be read", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    await mountCoach(coachState(), (bridge) =>
      bridge.handle("coach.state", () => Promise.reject(hostError("CoreError", "The ledger is locked."))),
    );
    expect(screen().querySelector('[data-testid="view-error"]')?.textContent).toBe(
      "Could not open the money coach. The ledger is locked.",
    );
  });
});

describe("asking", () => {
  it("offers the four suggestions with the ledger's figures when the conversation is empty", async () => {
    await mountCoach(coachState({ figures: figures({ transactionCount: 42, periodLabel: "Jan 2025 to Dec 2025" }) }));
    expect(screen().querySelector(".coach-suggestions-lead")?.textContent).toBe(
      "Looking at 42 transactions from Jan 2025 to Dec 2025. Ask anything, or start with one of these.",
    );
    expect([...screen().querySelectorAll(".coach-suggestion")].map((b) => b.textContent)).toEqual(SUGGESTIONS);
    expect(box()!.placeholder).toBe("Ask about your spending…");
    expect(screen().querySelector(".coach-clear")).toBeNull();
  });

  it.each(SUGGESTIONS)("the suggestion %s sends its own text", async (text) => {
    await mountCoach(coachState());
    await type("a draft");
    await click(buttonByText(screen(), text));
    await settle();
    expect(asked()).toEqual([{ viewId: "v1", text }]);
  });

  it.each([
    // [what, typed, key, with Shift, sent]
    ["Enter sends", "Where did March go?", "Enter", false, true],
    ["Shift+Enter starts a new line", "Where did March go?", "Enter", true, false],
    ["another key sends nothing", "Where did March go?", "a", false, false],
    ["Enter on blank text sends nothing", "   \n ", "Enter", false, false],
  ] as const)("%s", async (_what, typed, keyName, shift, sent) => {
    await mountCoach(coachState());
    await type(typed);
    await key(keyName, shift);
    expect(asked()).toEqual(sent ? [{ viewId: "v1", text: typed }] : []);
    expect(box()!.value).toBe(sent ? "" : typed);
  });

  it("the send button sends what was typed, and is disabled while the text is blank", async () => {
    await mountCoach(coachState());
    expect(sendButton().disabled).toBe(true);
    await type("  ");
    expect(sendButton().disabled).toBe(true);
    await type("Am I saving enough?");
    expect(sendButton().disabled).toBe(false);
    await click(sendButton());
    await settle();
    expect(asked()).toEqual([{ viewId: "v1", text: "Am I saving enough?" }]);
  });

  it("shows the question at once, a waiting bubble until the answer, and only one question at a time", async () => {
    await mountCoach(coachState({ messages: [user("Hi"), reply("Hello.\nAsk away.")] }));
    expect(bubbles()).toEqual([
      ["user", "Hi"],
      ["assistant", "Hello.\nAsk away."],
    ]);
    expect(screen().querySelector('.coach-message[data-role="assistant"] .coach-mark')).not.toBeNull();
    expect(screen().querySelector('.coach-message[data-role="user"] .coach-mark')).toBeNull();

    await type("Where is most of my money going?");
    await key("Enter");
    await core.announce({ messages: [...core.state.messages, user("Where is most of my money going?")], waiting: true });
    expect(bubbles().at(-1)).toEqual(["user", "Where is most of my money going?"]);
    expect(screen().querySelector(".coach-message.is-waiting .button-spinner")).not.toBeNull();
    expect(sendButton().querySelector(".button-spinner")).not.toBeNull();

    await type("And April?");
    expect(sendButton().disabled).toBe(true);
    await key("Enter");
    expect(asked()).toHaveLength(1);
    expect(box()!.value).toBe("And April?");

    await core.answer({ messages: [...core.state.messages, reply("Rent, mostly.")], waiting: false });
    await settle();
    expect(bubbles().at(-1)).toEqual(["assistant", "Rent, mostly."]);
    expect(screen().querySelector(".coach-message.is-waiting")).toBeNull();
    expect(sendButton().disabled).toBe(false);
  });

  it("keeps the conversation another place of the page changed, and a late read does not draw over it", async () => {
    await mountCoach(coachState());
    const late = deferred<CoachState>();
    app!.bridge.handle("coach.state", () => late.promise);
    await act(async () => app!.bridge.emit("store.reloaded", { viewId: "v1" }));
    await core.announce({ messages: [user("From the panel")], waiting: true });
    expect(bubbles()).toEqual([["user", "From the panel"]]);
    await act(async () => late.resolve(coachState({ figures: figures({ transactionCount: 13 }) })));
    await settle();
    expect(bubbles()).toEqual([["user", "From the panel"]]);
    expect(screen().querySelector(".coach-message.is-waiting")).not.toBeNull();
  });
});

describe("too little data", () => {
  it.each([
    {
      name: "none",
      count: 0,
      placeholder: "Add 3 more transactions to unlock chat",
      title: "Nothing to look at yet",
      text: "Add a few transactions and the coach will have something to work with.",
      progress: 0,
      badges: ["0/3", "Recommended", "Optional"],
      met: [false, false, false],
    },
    {
      name: "two",
      count: 2,
      placeholder: "Add 1 more transaction to unlock chat",
      title: "Coach needs a bit more data",
      text: "You have logged 2 of 3 required transactions. Add 1 more to unlock financial guidance.",
      progress: 67,
      badges: ["2/3", "2 categories", "1 budgets"],
      met: [false, true, true],
    },
  ])("$name transactions: the box is locked and the card tells what is missing", async (row) => {
    await mountCoach(
      coachState({
        figures: figures({
          transactionCount: row.count,
          missing: 3 - row.count,
          enough: false,
          placeholder: row.placeholder,
          card: {
            title: row.title,
            text: row.text,
            progress: row.progress,
            transactions: { met: row.met[0], badge: row.badges[0] },
            categories: { met: row.met[1], badge: row.badges[1] },
            budgets: { met: row.met[2], badge: row.badges[2] },
          },
        }),
      }),
    );
    expect(box()!.disabled).toBe(true);
    expect(box()!.placeholder).toBe(row.placeholder);
    expect(sendButton().disabled).toBe(true);
    expect(sendButton().classList.contains("is-locked")).toBe(true);
    expect(screen().querySelector('[data-testid="coach-suggestions"]')).toBeNull();

    const card = screen().querySelector<HTMLElement>('[data-testid="coach-minimum-card"]')!;
    expect(card.querySelector(".coach-card-title")?.textContent).toBe(row.title);
    expect(card.querySelector(".coach-card-text")?.textContent).toBe(row.text);
    expect(card.querySelector(".coach-card-heading")?.textContent).toBe("Prerequisites for AI Analysis");
    const items = [...card.querySelectorAll<HTMLElement>(".coach-prerequisite")];
    expect(items.map((i) => i.querySelector(".coach-prerequisite-title")?.textContent)).toEqual([
      "Record at least 3 transactions",
      "Categorize your expenses",
      "Set category budgets (optional)",
    ]);
    expect(items.map((i) => i.querySelector(".coach-badge")?.textContent)).toEqual(row.badges);
    expect(items.map((i) => i.classList.contains("is-met"))).toEqual(row.met);
    expect(items.map((i) => i.querySelector(".coach-prerequisite-mark svg") !== null)).toEqual(row.met);
    expect(card.querySelector<HTMLElement>(".coach-progress span")?.style.width).toBe(`${row.progress}%`);
    expect(card.querySelector(".coach-progress")?.getAttribute("aria-valuenow")).toBe(String(row.progress));
  });

  it.each(["Add a transaction", "Scan or Import"])("%s opens the add-transaction screen", async (label) => {
    await mountCoach(coachState({ figures: figures({ enough: false, transactionCount: 1 }) }));
    app!.bridge.handle("screens.choosers", () => Promise.reject(hostError("CoreError", "not in this test")));
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    await click(buttonByText(screen(), label));
    await settle();
    expect(app!.route()).toBe("/add");
  });
});

describe("errors", () => {
  it("shows the core's error under the messages and does not put the question back", async () => {
    await mountCoach(coachState({ messages: [user("Hi"), reply("Hello.")] }));
    await type("How are my budgets?");
    await key("Enter");
    expect(box()!.value).toBe("");
    await core.announce({ messages: [...core.state.messages, user("How are my budgets?")], waiting: true });
    await core.answer({
      messages: [user("Hi"), reply("Hello.")],
      waiting: false,
      error: "The advisor could not answer just now.",
    });
    await settle();
    expect(errorText()).toBe("The advisor could not answer just now.");
    expect(screen().querySelector('[role="alert"] svg')).not.toBeNull();
    expect(bubbles()).toEqual([
      ["user", "Hi"],
      ["assistant", "Hello."],
    ]);
    expect(box()!.value).toBe("");

    // The next question takes the error away.
    await type("Try again");
    await key("Enter");
    await core.announce({ messages: [...core.state.messages, user("Try again")], waiting: true, error: null });
    expect(errorText()).toBeNull();
  });

  it("shows why a question could not be handed to the core, until the next one goes", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    await mountCoach(coachState());
    app!.bridge.handle("coach.ask", () => Promise.reject(hostError("CoreError", "The coach is not available.")));
    await type("Anything?");
    await key("Enter");
    expect(errorText()).toBe("The coach is not available.");
    expect(box()!.value).toBe("");

    core.pending = [];
    installFakeCoach(app!.bridge, core.state);
    await type("Again?");
    await key("Enter");
    expect(errorText()).toBeNull();
  });
});

describe("the message list", () => {
  it("scrolls on its own, outside pull-to-refresh", async () => {
    await mountCoach(coachState({ messages: [user("Hi")] }));
    expect(screen().querySelector('[data-testid="coach-messages"]')?.hasAttribute(PULL_EXCLUDED_ATTRIBUTE)).toBe(true);
  });
});

describe("clearing the conversation", () => {
  it("asks first; Cancel keeps the conversation, Clear History empties it", async () => {
    await mountCoach(coachState({ messages: [user("Hi"), reply("Hello.")] }));
    const clear = () => screen().querySelector<HTMLButtonElement>(".coach-clear");
    expect(clear()?.title).toBe("Clear conversation history");
    expect(clear()?.textContent).toBe("Clear");

    await click(clear());
    expect(dialog()?.querySelector("#confirm-title")?.textContent).toBe("Clear conversation history?");
    expect(dialog()?.querySelector("#confirm-message")?.textContent).toBe(
      "All previous messages will be removed from this device. Your financial data will not be affected.",
    );
    await click(buttonByText(dialog()!, "Cancel"));
    expect(dialog()).toBeNull();
    expect(app!.bridge.calls.some((c) => c.name === "coach.clear")).toBe(false);
    expect(bubbles()).toHaveLength(2);

    await click(clear());
    await click(buttonByText(dialog()!, "Clear History"));
    await settle();
    expect(dialog()).toBeNull();
    expect(app!.bridge.calls.filter((c) => c.name === "coach.clear").map((c) => c.args)).toEqual([{ viewId: "v1" }]);
    expect(bubbles()).toEqual([]);
    expect(clear()).toBeNull();
    expect(screen().querySelector('[data-testid="coach-suggestions"]')).not.toBeNull();
  });
});
