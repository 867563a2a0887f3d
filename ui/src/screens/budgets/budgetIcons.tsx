// The budgets screen's own line icons.
import { Line } from "../common/actionIcons";

export const TrendingDownIcon = ({ size }: { size?: number }) => (
  <Line size={size}>
    <path d="m3 7 6 6 4-4 8 8" />
    <path d="M15 17h6v-6" />
  </Line>
);
