// The coach's mark: the robot on a small gradient tile, beside its messages,
// its title and its launcher.
import type { VNode } from "preact";
import { RobotIcon } from "../common/icons";

export function CoachMark({ large = false }: { large?: boolean }): VNode {
  return (
    <span class={`coach-mark${large ? " is-large" : ""}`} aria-hidden="true">
      <RobotIcon size={large ? 26 : 16} />
    </span>
  );
}
