// The money coach. The core keeps the conversation (one per user, in the
// Local settings store), builds the financial summary from the page's store
// view, sends the question to the account server and keeps the one question
// in flight. The full screen and the floating panel show the same
// conversation; "coach.changed" tells both when it changed.
import { call } from "./transport";

export interface CoachMessage {
  role: "user" | "assistant";
  content: string;
}

// The conversation as it stands: `waiting` while an answer is awaited;
// `error` is the red line under the messages (until the next question).
export interface CoachConversation {
  messages: CoachMessage[];
  waiting: boolean;
  error: string | null;
}

// One prerequisite row of the minimum-data card.
export interface CoachPrerequisite {
  met: boolean;
  badge: string; // "Ready" / "2/3", "4 categories" / "Recommended", "2 budgets" / "Optional"
}

// What the screen shows around the conversation, from the current figures.
export interface CoachFigures {
  transactionCount: number;
  minimum: number; // 3
  missing: number; // transactions still needed, 0 when enough
  enough: boolean;
  periodLabel: string; // "Mar 2025 to Apr 2025", "all activity", …
  placeholder: string; // "Ask about your spending…" or "Add 1 more transaction to unlock chat"
  card: {
    title: string; // "Nothing to look at yet" / "Coach needs a bit more data"
    text: string;
    progress: number; // 0–100, the transactions bar
    transactions: CoachPrerequisite;
    categories: CoachPrerequisite;
    budgets: CoachPrerequisite;
  };
}

// "coach.state": whether the introduction was accepted on this device, the
// conversation of the user signed in now, and the figures of the given view.
export interface CoachState extends CoachConversation {
  acknowledged: boolean;
  figures: CoachFigures;
}

export const COACH_CHANGED_EVENT = "coach.changed";

export type CoachEvents = {
  [COACH_CHANGED_EVENT]: CoachConversation;
};

export type CoachCommands = {
  "coach.state": { args: { viewId: string }; result: CoachState };
  // "Got it — start chatting".
  "coach.acknowledge": { args: { viewId: string }; result: CoachState };
  // Sends a question (trimmed; ignored when empty or while waiting). The
  // question is in the conversation at once ("coach.changed"); the call
  // answers when the reply or the error is in.
  "coach.ask": { args: { viewId: string; text: string }; result: CoachState };
  // "Clear History": empties the conversation and removes its stored entry.
  "coach.clear": { args: { viewId: string }; result: CoachState };
};

export const coach = {
  state: (viewId: string) => call("coach.state", { viewId }),
  acknowledge: (viewId: string) => call("coach.acknowledge", { viewId }),
  ask: (viewId: string, text: string) => call("coach.ask", { viewId, text }),
  clear: (viewId: string) => call("coach.clear", { viewId }),
};
