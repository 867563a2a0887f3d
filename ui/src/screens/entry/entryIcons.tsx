// Line icons of the add-transaction page, drawn like the other screens' ones.
import { Line } from "../common/actionIcons";

export const CameraIcon = ({ size }: { size?: number }) => (
  <Line size={size}>
    <path d="M4 8h3l2-3h6l2 3h3a1 1 0 0 1 1 1v9a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V9a1 1 0 0 1 1-1Z" />
    <circle cx="12" cy="13" r="3.5" />
  </Line>
);

export const ImageIcon = ({ size }: { size?: number }) => (
  <Line size={size}>
    <rect x="3" y="4" width="18" height="16" rx="2" />
    <circle cx="9" cy="10" r="1.8" />
    <path d="m21 16-5-5-9 9" />
  </Line>
);

export const ReceiptIcon = ({ size }: { size?: number }) => (
  <Line size={size}>
    <path d="M6 3h12v18l-3-2-3 2-3-2-3 2V3Z" />
    <path d="M9 8h6M9 12h6M9 16h3" />
  </Line>
);

export const DocumentIcon = ({ size }: { size?: number }) => (
  <Line size={size}>
    <path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8l-5-5Z" />
    <path d="M14 3v5h5M9 13h6M9 17h6" />
  </Line>
);
