// The money coach as one place of the page sees it: the core's answer for the
// given store view, read again whenever that view moves on, and the
// conversation followed through "coach.changed" (the full screen and the
// floating panel show the same one).
//
//   const coachState = useCoach(viewId, revision);
//
// `state` is null until the core has answered. `failure` holds the bridge's
// words when a command itself failed (the core's own errors of a question
// arrive in `state.error`); it goes with the next successful answer.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { coach, COACH_CHANGED_EVENT, on, toBridgeError, type CoachConversation, type CoachState } from "../bridge";

export interface Coach {
  state: CoachState | null;
  failure: string | null;
  acknowledge(): void;
  // Sends a question; false when there is nothing to send or one is in flight.
  ask(text: string): boolean;
  clear(): void;
}

function logFailure(what: string, reason: unknown): string {
  const message = toBridgeError(reason).message;
  console.error(`[coach] ${what}:`, message);
  return message;
}

export function useCoach(viewId: string | null, revision: number): Coach {
  const [state, setState] = useState<CoachState | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  // Moves on with every conversation that arrives: a read asked before a
  // newer conversation came must not draw its older one over it.
  const conversations = useRef(0);
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    const stop = on(COACH_CHANGED_EVENT, (conversation: CoachConversation | null) => {
      if (!conversation || !live.current) return;
      conversations.current += 1;
      setState((current) => (current ? { ...current, ...conversation } : current));
    });
    return () => {
      live.current = false;
      stop();
    };
  }, []);

  const take = useCallback((next: CoachState) => {
    if (!live.current) return;
    conversations.current += 1;
    setState(next);
    setFailure(null);
  }, []);

  const fail = useCallback((what: string) => {
    return (reason: unknown) => {
      const message = logFailure(what, reason);
      if (live.current) setFailure(message);
    };
  }, []);

  useEffect(() => {
    if (viewId === null) return;
    let current = true;
    const seen = conversations.current;
    coach.state(viewId).then(
      (next) => {
        if (!current || !live.current) return;
        // The figures are always the newest; the conversation only when none came since.
        setState((before) =>
          before && conversations.current !== seen
            ? { ...next, messages: before.messages, waiting: before.waiting, error: before.error }
            : next,
        );
        setFailure(null);
      },
      (reason) => {
        if (current) fail("Could not read the coach")(reason);
      },
    );
    return () => {
      current = false;
    };
  }, [viewId, revision, fail]);

  const acknowledge = useCallback(() => {
    if (viewId === null) return;
    coach.acknowledge(viewId).then(take, fail("Could not start the chat"));
  }, [viewId, take, fail]);

  const waiting = state?.waiting ?? false;
  const ask = useCallback(
    (text: string) => {
      if (viewId === null || waiting || text.trim() === "") return false;
      setFailure(null);
      coach.ask(viewId, text).then(take, fail("Could not send the question"));
      return true;
    },
    [viewId, waiting, take, fail],
  );

  const clear = useCallback(() => {
    if (viewId === null) return;
    coach.clear(viewId).then(take, fail("Could not clear the conversation"));
  }, [viewId, take, fail]);

  return { state, failure, acknowledge, ask, clear };
}
