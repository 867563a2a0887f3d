// The money coach's own screen ("/advisor"): the header with the Clear button
// while there is a conversation, and the coach's content over the screen's
// own store view.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import type { Confirmation } from "../bridge";
import { ConfirmDialog } from "../screens/common/ConfirmDialog";
import { useStoreView } from "../screens/common/useStoreView";
import { SweepIcon } from "./coachIcons";
import { CoachMark } from "./CoachMark";
import { CoachPlace } from "./CoachPlace";
import { useCoach } from "./useCoach";
import "./coach.css";

export const CLEAR_CONFIRMATION: Confirmation = {
  title: "Clear conversation history?",
  message:
    "All previous messages will be removed from this device. Your financial data will not be affected.",
  confirmLabel: "Clear History",
  cancelLabel: "Cancel",
  destructive: true,
};

export function AdvisorScreen(): VNode {
  const { viewId, revision, error } = useStoreView();
  const coach = useCoach(viewId, revision);
  const [confirming, setConfirming] = useState(false);
  const chatting = coach.state?.acknowledged === true;
  const hasConversation = chatting && (coach.state?.messages.length ?? 0) > 0;

  return (
    <section class={`coach-screen${chatting ? " is-chatting" : ""}`} aria-label="Money coach">
      {/* The introduction has its own title; the header belongs to the chat. */}
      {chatting && (
        <header class="coach-header">
          <CoachMark large />
          <div class="coach-header-text">
            <h1 id="coach-title" class="coach-title">
              Money coach
            </h1>
            <p class="coach-subtitle">A chatbot, not a licensed adviser · reads a summary of your figures only</p>
          </div>
          {hasConversation && (
            <button
              type="button"
              class="btn btn-secondary coach-clear"
              title="Clear conversation history"
              onClick={() => setConfirming(true)}
            >
              <SweepIcon size={16} />
              Clear
            </button>
          )}
        </header>
      )}
      <CoachPlace coach={coach} openError={error} />
      {confirming && (
        <ConfirmDialog
          class="is-sheet coach-confirm"
          confirmation={CLEAR_CONFIRMATION}
          onCancel={() => setConfirming(false)}
          onConfirm={() => {
            setConfirming(false);
            coach.clear();
          }}
        />
      )}
    </section>
  );
}
