// Where a menu opened from a button goes: under it and right-aligned to it,
// kept at least EDGE px inside the window; above the button when it does not
// fit below.
export const EDGE = 16;
const GAP = 6;

export interface Box {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

export interface Size {
  width: number;
  height: number;
}

export function placeMenu(button: Box, menu: Size, viewport: Size): { top: number; left: number } {
  const widest = viewport.width - 2 * EDGE;
  const width = Math.min(menu.width, widest);
  let left = button.right - width;
  left = Math.min(left, viewport.width - EDGE - width);
  left = Math.max(left, EDGE);
  let top = button.bottom + GAP;
  const above = button.top - GAP - menu.height;
  if (top + menu.height > viewport.height - EDGE && above >= EDGE) top = above;
  return { top, left };
}
