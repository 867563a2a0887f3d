// The small up and down marks beside money that rose or fell (the dashboard's
// income and expense, the price tracker's change badges) and the menu mark.
import type { VNode } from "preact";
import { Line } from "./actionIcons";

export const UpMark = ({ size = 14 }: { size?: number }) => (
  <Line size={size}>
    <path d="M7 17 17 7M9 7h8v8" />
  </Line>
);

export const DownMark = ({ size = 14 }: { size?: number }) => (
  <Line size={size}>
    <path d="M7 7l10 10M17 9v8H9" />
  </Line>
);

export const MenuMark = ({ size = 22 }: { size?: number }): VNode => (
  <Line size={size}>
    <path d="M4 7h16M4 12h16M4 17h16" />
  </Line>
);
