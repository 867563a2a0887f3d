// The settings screen's own line icons.
import { Line } from "../../screens/common/actionIcons";

type Props = { size?: number };

export const LockIcon = ({ size = 18 }: Props) => (
  <Line size={size}>
    <rect x="4.5" y="10.5" width="15" height="10" rx="2.5" />
    <path d="M8 10.5V7.5a4 4 0 0 1 8 0v3" />
  </Line>
);

export const UserIcon = ({ size = 18 }: Props) => (
  <Line size={size}>
    <circle cx="12" cy="8" r="4" />
    <path d="M4.5 20.5a7.5 7.5 0 0 1 15 0" />
  </Line>
);

export const DownloadIcon = ({ size = 18 }: Props) => (
  <Line size={size}>
    <path d="M12 3.5v12" />
    <path d="m7 11 5 5 5-5" />
    <path d="M4.5 20.5h15" />
  </Line>
);

export const UploadIcon = ({ size = 18 }: Props) => (
  <Line size={size}>
    <path d="M12 16V4" />
    <path d="m7 8.5 5-5 5 5" />
    <path d="M4.5 20.5h15" />
  </Line>
);

export const CloudIcon = ({ size = 18 }: Props) => (
  <Line size={size}>
    <path d="M7 18.5a4.5 4.5 0 0 1-.6-9 6 6 0 0 1 11.5 1.4A3.8 3.8 0 0 1 17.5 18.5Z" />
  </Line>
);

export const DriveIcon = ({ size = 18 }: Props) => (
  <Line size={size}>
    <rect x="3.5" y="13" width="17" height="7" rx="2" />
    <path d="M5.5 13 8 5h8l2.5 8" />
    <path d="M16.5 16.5h.1" />
  </Line>
);

export const UnlinkIcon = ({ size = 18 }: Props) => (
  <Line size={size}>
    <path d="M9.5 14.5 7 17a3.5 3.5 0 0 1-5-5l2.5-2.5" />
    <path d="M14.5 9.5 17 7a3.5 3.5 0 0 1 5 5l-2.5 2.5" />
    <path d="m4 4 16 16" />
  </Line>
);

export const MonitorIcon = ({ size = 18 }: Props) => (
  <Line size={size}>
    <rect x="3" y="4.5" width="18" height="12" rx="2" />
    <path d="M8.5 20.5h7M12 16.5v4" />
  </Line>
);
