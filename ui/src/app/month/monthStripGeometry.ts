// Where the month strip scrolls and how far its tabs follow a swipe. Plain
// functions of measured boxes, run every frame of a swipe.

export interface TabBox {
  left: number;
  width: number;
}

const centre = (tab: TabBox) => tab.left + tab.width / 2;

// Scroll position that centres `tab` in a strip `visibleWidth` wide.
export function centredScrollLeft(tab: TabBox, visibleWidth: number): number {
  return Math.max(0, tab.left - visibleWidth / 2 + tab.width / 2);
}

// Sideways shift of the tab row while a month swipe is `dragX` pixels along:
// towards the next tab for a leftward swipe, the previous for a rightward one,
// in proportion to the swipe's share of the window's width.
export function swipeShift(tabs: TabBox[], activeIdx: number, dragX: number, windowWidth: number): number {
  if (dragX === 0 || windowWidth <= 0) return 0;
  const active = tabs[activeIdx];
  const neighbour = tabs[dragX < 0 ? activeIdx + 1 : activeIdx - 1];
  if (!active || !neighbour) return 0;
  const progress = Math.min(Math.abs(dragX) / windowWidth, 1);
  const shift = -(centre(neighbour) - centre(active)) * progress;
  return shift === 0 ? 0 : shift;
}

export function hasPrevious(activeIdx: number): boolean {
  return activeIdx > 0;
}

export function hasNext(activeIdx: number, count: number): boolean {
  return activeIdx < count - 1;
}
