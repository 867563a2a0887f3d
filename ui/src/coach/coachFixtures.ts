// A stand-in for the core's coach in page tests: the state it answers with,
// the questions it was asked, and answers the test gives when it wants.
import { act } from "preact/test-utils";
import type { CoachConversation, CoachFigures, CoachMessage, CoachState } from "../bridge";
import { deferred, type Deferred } from "../testing/appHarness";
import type { FakeBridge } from "../testing/fakeBridge";

export function figures(overrides: Partial<CoachFigures> = {}): CoachFigures {
  return {
    transactionCount: 12,
    minimum: 3,
    missing: 0,
    enough: true,
    periodLabel: "Mar 2025 to Apr 2025",
    placeholder: "Ask about your spending…",
    card: {
      title: "Coach needs a bit more data",
      text: "",
      progress: 100,
      transactions: { met: true, badge: "Ready" },
      categories: { met: true, badge: "4 categories" },
      budgets: { met: false, badge: "Optional" },
    },
    ...overrides,
  };
}

export function coachState(overrides: Partial<CoachState> = {}): CoachState {
  return { acknowledged: true, messages: [], waiting: false, error: null, figures: figures(), ...overrides };
}

export const user = (content: string): CoachMessage => ({ role: "user", content });
export const reply = (content: string): CoachMessage => ({ role: "assistant", content });

export interface FakeCoach {
  state: CoachState;
  // The answers of "coach.ask" still owed, oldest first.
  pending: Deferred<CoachState>[];
  // The core's "coach.changed", as it arrives while a question is under way.
  announce(conversation: Partial<CoachConversation>): Promise<void>;
  // Answers the oldest question with the state as it then stands.
  answer(conversation: Partial<CoachConversation>): Promise<void>;
}

export function installFakeCoach(bridge: FakeBridge, start: CoachState): FakeCoach {
  const fake: FakeCoach = {
    state: start,
    pending: [],
    async announce(conversation) {
      fake.state = { ...fake.state, ...conversation };
      await act(async () => bridge.emit("coach.changed", fake.state));
    },
    async answer(conversation) {
      fake.state = { ...fake.state, ...conversation };
      const owed = fake.pending.shift();
      if (!owed) throw new Error("no question is waiting for an answer");
      await act(async () => owed.resolve(fake.state));
    },
  };
  bridge.handle("coach.state", () => fake.state);
  bridge.handle("coach.acknowledge", () => (fake.state = { ...fake.state, acknowledged: true }));
  bridge.handle("coach.clear", () => (fake.state = { ...fake.state, messages: [], error: null }));
  bridge.handle("coach.ask", () => {
    const owed = deferred<CoachState>();
    fake.pending.push(owed);
    return owed.promise;
  });
  return fake;
}
