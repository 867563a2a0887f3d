// Marks of the list's header buttons, drawn like the card actions' line icons.
import { Line } from "../common/actionIcons";

export const SearchIcon = ({ size }: { size?: number }) => (
  <Line size={size}>
    <circle cx="11" cy="11" r="7" />
    <path d="m20 20-3.5-3.5" />
  </Line>
);

export const FilterIcon = ({ size }: { size?: number }) => (
  <Line size={size}>
    <path d="M3 5h18l-7 8v6l-4 2v-8L3 5Z" />
  </Line>
);
