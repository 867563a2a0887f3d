// The conversation with the coach: the messages (the user's on the right, the
// coach's on the left beside its mark), a waiting bubble while an answer is
// awaited, the error under them, and the question box. An empty conversation
// shows the suggestions, or the minimum-data card while the ledger has too
// few transactions. The full screen and the floating panel both draw this.
import type { VNode } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { PULL_EXCLUDED_ATTRIBUTE } from "../app/layout/pullToRefresh";
import type { CoachMessage, CoachState } from "../bridge";
import { FormError, Spinner } from "../common/fields";
import { AlertIcon } from "../common/icons";
import { CoachInput } from "./CoachInput";
import { CoachMark } from "./CoachMark";
import { MinimumDataCard } from "./MinimumDataCard";

// The messages scroll on their own: a downward drag there reads back through
// the conversation instead of reloading the screen.
const PULL_EXCLUDED = { [PULL_EXCLUDED_ATTRIBUTE]: "" };

export const SUGGESTIONS = [
  "Where is most of my money going?",
  "Which category costs me the most?",
  "How could I save more each month?",
  "Am I over any of my budgets?",
];

function MessageBubble({ message }: { message: CoachMessage }): VNode {
  const mine = message.role === "user";
  return (
    <div class={`coach-message ${mine ? "is-user" : "is-coach"}`} data-role={message.role}>
      {!mine && <CoachMark />}
      <p class="coach-bubble">{message.content}</p>
    </div>
  );
}

function WaitingBubble(): VNode {
  return (
    <div class="coach-message is-coach is-waiting" role="status" aria-label="The coach is answering">
      <CoachMark />
      <p class="coach-bubble">
        <Spinner />
      </p>
    </div>
  );
}

function Suggestions({ state, onAsk }: { state: CoachState; onAsk(text: string): void }): VNode {
  const { figures } = state;
  return (
    <div class="coach-suggestions" data-testid="coach-suggestions">
      <CoachMark large />
      <p class="coach-suggestions-lead">
        Looking at {figures.transactionCount} transactions from {figures.periodLabel}. Ask anything, or start with one of
        these.
      </p>
      <div class="coach-suggestion-list">
        {SUGGESTIONS.map((text) => (
          <button key={text} type="button" class="coach-suggestion" onClick={() => onAsk(text)}>
            {text}
          </button>
        ))}
      </div>
    </div>
  );
}

// Keeps the end of the list in sight as messages come and the waiting bubble
// comes and goes: at once when the chat opens, smoothly afterwards.
function useScrollToEnd(list: { current: HTMLElement | null }, keys: readonly unknown[]): void {
  const drawn = useRef(false);
  useEffect(() => {
    const area = list.current;
    if (!area || typeof area.scrollTo !== "function") return;
    area.scrollTo({ top: area.scrollHeight, behavior: drawn.current ? "smooth" : "auto" });
    drawn.current = true;
  }, keys);
}

export function CoachChat({
  state,
  failure,
  onAsk,
}: {
  state: CoachState;
  failure: string | null;
  onAsk(text: string): boolean;
}): VNode {
  const [draft, setDraft] = useState("");
  const list = useRef<HTMLDivElement>(null);
  const { messages, waiting, figures } = state;
  const error = state.error ?? failure;
  useScrollToEnd(list, [messages.length, waiting]);

  // A sent question leaves the box empty, and is not put back when it fails.
  const sendDraft = () => {
    if (onAsk(draft)) setDraft("");
  };

  return (
    <div class="coach-chat">
      <div class="coach-messages" ref={list} data-testid="coach-messages" {...PULL_EXCLUDED}>
        {messages.length === 0 && !waiting ? (
          figures.enough ? (
            <Suggestions state={state} onAsk={onAsk} />
          ) : (
            <MinimumDataCard figures={figures} />
          )
        ) : (
          messages.map((message, index) => <MessageBubble key={index} message={message} />)
        )}
        {waiting && <WaitingBubble />}
        {error && (
          <FormError>
            <AlertIcon />
            <span data-testid="coach-error">{error}</span>
          </FormError>
        )}
      </div>
      <CoachInput
        text={draft}
        onText={setDraft}
        onSend={sendDraft}
        placeholder={figures.placeholder}
        locked={!figures.enough}
        waiting={waiting}
      />
    </div>
  );
}
