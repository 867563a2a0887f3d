// An id for a chart's own defs (gradients, filters): two charts on a page
// must never fill with each other's gradient.
import { useId } from "preact/hooks";

export function useChartId(prefix: string): string {
  return `${prefix}-${useId().replace(/[^a-zA-Z0-9_-]/g, "")}`;
}
