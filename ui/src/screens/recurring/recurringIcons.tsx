// Marks of recurring payments and their pending occurrences, drawn like the
// card actions' line icons.
import { Line } from "../common/actionIcons";

export const RepeatIcon = ({ size }: { size?: number }) => (
  <Line size={size}>
    <path d="M17 2l3 3-3 3" />
    <path d="M4 11V9a4 4 0 0 1 4-4h12" />
    <path d="M7 22l-3-3 3-3" />
    <path d="M20 13v2a4 4 0 0 1-4 4H4" />
  </Line>
);

export const SkipIcon = ({ size }: { size?: number }) => (
  <Line size={size}>
    <path d="M5 5l9 7-9 7V5Z" />
    <path d="M19 5v14" />
  </Line>
);

export const ClockIcon = ({ size }: { size?: number }) => (
  <Line size={size}>
    <circle cx="12" cy="12" r="9" />
    <path d="M12 7v5l3 2" />
  </Line>
);

export const ChevronDownIcon = ({ size }: { size?: number }) => (
  <Line size={size}>
    <path d="m6 9 6 6 6-6" />
  </Line>
);
