// The coach's own line icons: the send button's arrow and lock, the Clear
// button's sweep.
import { Line } from "../screens/common/actionIcons";

export const SendIcon = ({ size }: { size?: number }) => (
  <Line size={size}>
    <path d="M12 19V5" />
    <path d="m5 12 7-7 7 7" />
  </Line>
);

export const LockIcon = ({ size }: { size?: number }) => (
  <Line size={size}>
    <rect x="5" y="11" width="14" height="10" rx="2" />
    <path d="M8 11V8a4 4 0 0 1 8 0v3" />
  </Line>
);

export const SweepIcon = ({ size }: { size?: number }) => (
  <Line size={size}>
    <path d="M4 7h16" />
    <path d="M9 7V4h6v3" />
    <path d="M6 7l1 13h10l1-13" />
  </Line>
);
