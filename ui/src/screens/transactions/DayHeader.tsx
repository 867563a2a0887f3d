// The heading of one day's rows: the day, "Today" when it is, how many rows
// and the day's net, all as the core words them.
import type { VNode } from "preact";
import type { DayHeaderLine } from "../../bridge";

export function DayHeader({ day }: { day: DayHeaderLine }): VNode {
  return (
    <div class="day-header" role="heading" aria-level={2}>
      <span class="day-header-date">
        <span class="day-header-weekday">{day.weekday}</span>
        <span class="day-header-day">{day.dayText}</span>
        {day.today && <span class="day-header-today">Today</span>}
        <span class="day-header-count">{day.countText}</span>
      </span>
      <span class={`day-header-net${day.netBelowZero ? " is-below-zero" : ""}`}>{day.netText}</span>
    </div>
  );
}
