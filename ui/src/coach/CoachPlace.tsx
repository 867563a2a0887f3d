// The coach's content in either of its places: the introduction until it is
// accepted on this device, then the chat; a placeholder until the core has
// answered, and the core's words when it could not.
import type { VNode } from "preact";
import { ViewError, ViewLoading } from "../screens/common/ViewStatus";
import { CoachChat } from "./CoachChat";
import { CoachIntro } from "./CoachIntro";
import type { Coach } from "./useCoach";

export function CoachPlace({ coach, openError }: { coach: Coach; openError: string | null }): VNode {
  const { state, failure } = coach;
  if (openError !== null) return <ViewError what="Could not open the money coach." message={openError} />;
  if (!state) {
    return failure !== null ? <ViewError what="Could not open the money coach." message={failure} /> : <ViewLoading />;
  }
  if (!state.acknowledged) return <CoachIntro onAccept={coach.acknowledge} />;
  return <CoachChat state={state} failure={failure} onAsk={coach.ask} />;
}
