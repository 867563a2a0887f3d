// Line icons of the receipt scanner, drawn like the other screens' ones.
import { Line } from "../common/actionIcons";

export const ViewfinderIcon = ({ size }: { size?: number }) => (
  <Line size={size}>
    <path d="M4 8V5a1 1 0 0 1 1-1h3M16 4h3a1 1 0 0 1 1 1v3M20 16v3a1 1 0 0 1-1 1h-3M8 20H5a1 1 0 0 1-1-1v-3" />
    <rect x="8.5" y="7.5" width="7" height="9" rx="1" />
  </Line>
);

export const SwitchCameraIcon = ({ size }: { size?: number }) => (
  <Line size={size}>
    <path d="M4 8h3l2-3h6l2 3h3a1 1 0 0 1 1 1v9a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V9a1 1 0 0 1 1-1Z" />
    <path d="M9 13a3 3 0 0 1 5.2-2M15 13a3 3 0 0 1-5.2 2M14.5 9v2h-2M9.5 17v-2h2" />
  </Line>
);
