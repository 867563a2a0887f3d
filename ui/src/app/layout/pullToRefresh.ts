// The numbers of pull to refresh. They follow the finger every frame, so they
// live here in the page as plain functions.

export const MAX_PULL = 72;
export const PULL_RESISTANCE = 0.45;
// A release from at least this far starts a refresh.
export const RELEASE_PULL = MAX_PULL * 0.9;
const INDICATOR_SIZE = 48;
const INDICATOR_SHOWS_ABOVE = 6;

// Pull for a finger that moved `distance` pixels down from where it started.
export function pullFor(distance: number): number {
  if (!(distance > 0)) return 0;
  return Math.min(distance * PULL_RESISTANCE, MAX_PULL);
}

export function releaseRefreshes(pull: number): boolean {
  return pull >= RELEASE_PULL;
}

export interface IndicatorPlacement {
  top: number;
  visible: boolean;
  rotation: number;
}

export function indicatorFor(pull: number): IndicatorPlacement {
  return { top: pull - INDICATOR_SIZE, visible: pull > INDICATOR_SHOWS_ABOVE, rotation: (pull / MAX_PULL) * 270 };
}

// Elements that handle their own vertical gestures carry this attribute.
export const PULL_EXCLUDED_ATTRIBUTE = "data-pull-refresh-exclude";

export interface PullStart {
  y: number;
  scrollTop: number;
  excluded: boolean;
  refreshing: boolean;
}

// One touch's pull: tracking starts only at the very top, outside excluded
// elements and while no refresh runs.
export class PullTracker {
  private startY: number | null = null;
  pull = 0;

  get tracking(): boolean {
    return this.startY !== null;
  }

  start({ y, scrollTop, excluded, refreshing }: PullStart): boolean {
    this.startY = !excluded && scrollTop <= 0 && !refreshing ? y : null;
    return this.tracking;
  }

  // The pull after a move to `y`; `suppressScroll` when the area must not scroll itself.
  move(y: number): { pull: number; suppressScroll: boolean } {
    if (this.startY === null) return { pull: this.pull, suppressScroll: false };
    const distance = y - this.startY;
    this.pull = pullFor(distance);
    return { pull: this.pull, suppressScroll: distance > 0 };
  }

  // Ends tracking; true when the release starts a refresh.
  release(): boolean {
    if (this.startY === null) return false;
    this.startY = null;
    return releaseRefreshes(this.pull);
  }

  reset(): void {
    this.startY = null;
    this.pull = 0;
  }
}
