// Line icons of the money screens' card actions, drawn with the current text
// colour like the shared ones in common/icons.tsx.
import type { VNode } from "preact";

export function Line({ size = 16, children }: { size?: number; children: VNode | VNode[] }): VNode {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width="1.9"
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {children}
    </svg>
  );
}

export const PencilIcon = ({ size }: { size?: number }) => (
  <Line size={size}>
    <path d="M4 20h4L19 9a2.8 2.8 0 0 0-4-4L4 16v4Z" />
    <path d="m13.5 6.5 4 4" />
  </Line>
);

export const TrashIcon = ({ size }: { size?: number }) => (
  <Line size={size}>
    <path d="M4 7h16M10 11v6M14 11v6" />
    <path d="M6 7l1 12a2 2 0 0 0 2 2h6a2 2 0 0 0 2-2l1-12M9 7V4h6v3" />
  </Line>
);
