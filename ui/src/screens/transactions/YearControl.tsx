// The header's year choice: previous and next year around a selector of
// "All Years" and the years the core offers.
import type { VNode } from "preact";
import type { YearChoice } from "../../bridge";
import { ChevronLeftIcon, ChevronRightIcon } from "../../common/icons";

export interface YearControlProps {
  selectedYear: YearChoice;
  yearChoices: number[];
  onPrevious(): void;
  onNext(): void;
  onChoose(year: YearChoice): void;
}

export function YearControl({ selectedYear, yearChoices, onPrevious, onNext, onChoose }: YearControlProps): VNode {
  const allYears = selectedYear === "all";
  // The selected year stays choosable before the core has listed the years.
  const years = allYears || yearChoices.includes(selectedYear) ? yearChoices : [selectedYear, ...yearChoices];
  return (
    <div class="year-control">
      <button type="button" class="year-control-step" title="Previous Year" aria-label="Previous Year" disabled={allYears} onClick={onPrevious}>
        <ChevronLeftIcon size={16} />
      </button>
      <select
        class="year-control-select"
        aria-label="Year"
        value={String(selectedYear)}
        onChange={(event) => {
          const value = event.currentTarget.value;
          onChoose(value === "all" ? "all" : Number(value));
        }}
      >
        <option value="all">All Years</option>
        {years.map((year) => (
          <option key={year} value={String(year)}>
            {year}
          </option>
        ))}
      </select>
      <button type="button" class="year-control-step" title="Next Year" aria-label="Next Year" disabled={allYears} onClick={onNext}>
        <ChevronRightIcon size={16} />
      </button>
    </div>
  );
}
