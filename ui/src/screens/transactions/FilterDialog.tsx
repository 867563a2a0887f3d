// "Filter & View Options": every choice applies at once to the screen's
// filters and the active month; the dialog keeps nothing of its own.
import type { ComponentChildren, VNode } from "preact";
import type { ChoiceOption, StatusFilter, TypeFilter, YearChoice } from "../../bridge";
import { Dialog } from "../../common/Dialog";
import { CloseIcon } from "../../common/icons";

const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const TYPES: [TypeFilter, string][] = [
  ["all", "All"],
  ["expense", "Expense"],
  ["income", "Income"],
];
const STATUSES: [StatusFilter, string][] = [
  ["all", "All"],
  ["cleared", "Cleared"],
  ["pending", "Pending"],
];

export interface FilterDialogProps {
  selectedYear: YearChoice;
  yearChoices: number[];
  monthIndex: number;
  type: TypeFilter;
  status: StatusFilter;
  categoryId: string;
  categories: ChoiceOption[];
  chartShown: boolean;
  onYear(year: YearChoice): void;
  onMonth(index: number): void;
  onType(type: TypeFilter): void;
  onStatus(status: StatusFilter): void;
  onCategory(categoryId: string): void;
  onChart(shown: boolean): void;
  onResetAll(): void;
  onClose(): void;
}

function Section({ title, children }: { title: string; children: ComponentChildren }): VNode {
  return (
    <section class="filter-section">
      <h3 class="filter-section-title">{title}</h3>
      {children}
    </section>
  );
}

function Choice({ active, onClick, children }: { active: boolean; onClick(): void; children: ComponentChildren }): VNode {
  return (
    <button type="button" class={`filter-choice${active ? " is-active" : ""}`} aria-pressed={active} onClick={onClick}>
      {children}
    </button>
  );
}

export function FilterDialog(props: FilterDialogProps): VNode {
  return (
    <Dialog labelledBy="filter-dialog-title" describedBy="filter-dialog-subtitle" onClose={props.onClose} class="filter-dialog">
      <div class="filter-dialog-head">
        <div>
          <h2 id="filter-dialog-title" class="filter-dialog-title">
            Filter &amp; View Options
          </h2>
          <p id="filter-dialog-subtitle" class="filter-dialog-subtitle">
            Filter by year, month, type or category
          </p>
        </div>
        <button type="button" class="dialog-close" aria-label="Close" onClick={props.onClose}>
          <CloseIcon size={18} />
        </button>
      </div>
      <div class="filter-dialog-body">
        <Section title="Filter by Year">
          <div class="filter-choices">
            <Choice active={props.selectedYear === "all"} onClick={() => props.onYear("all")}>
              All Years
            </Choice>
            {props.yearChoices.map((year) => (
              <Choice key={year} active={props.selectedYear === year} onClick={() => props.onYear(year)}>
                {year}
              </Choice>
            ))}
          </div>
        </Section>
        <Section title="Filter by Month">
          <Choice active={props.monthIndex === 0} onClick={() => props.onMonth(0)}>
            All Months
          </Choice>
          <div class="filter-months">
            {MONTHS.map((name, i) => (
              <Choice key={name} active={props.monthIndex === i + 1} onClick={() => props.onMonth(i + 1)}>
                {name}
              </Choice>
            ))}
          </div>
        </Section>
        <Section title="Transaction Type">
          <div class="filter-choices">
            {TYPES.map(([value, label]) => (
              <Choice key={value} active={props.type === value} onClick={() => props.onType(value)}>
                {label}
              </Choice>
            ))}
          </div>
        </Section>
        <Section title="Payment Status">
          <div class="filter-choices">
            {STATUSES.map(([value, label]) => (
              <Choice key={value} active={props.status === value} onClick={() => props.onStatus(value)}>
                {label}
              </Choice>
            ))}
          </div>
        </Section>
        <Section title="Category">
          <select
            class="field-input filter-category"
            aria-label="Category"
            value={props.categoryId}
            onChange={(event) => props.onCategory(event.currentTarget.value)}
          >
            <option value="all">All Categories</option>
            {props.categories.map((category) => (
              <option key={category.id} value={category.id}>
                {category.name}
              </option>
            ))}
          </select>
        </Section>
        <div class="filter-chart-switch">
          <div>
            <div class="filter-chart-title">Category Donut Chart</div>
            <div class="filter-chart-hint">Show spending breakdown above transactions</div>
          </div>
          <button
            type="button"
            role="switch"
            class={`switch${props.chartShown ? " is-on" : ""}`}
            aria-checked={props.chartShown}
            aria-label="Category Donut Chart"
            onClick={() => props.onChart(!props.chartShown)}
          >
            <span class="switch-knob" />
          </button>
        </div>
      </div>
      <div class="filter-dialog-buttons">
        <button type="button" class="btn btn-secondary" onClick={props.onResetAll}>
          Reset All
        </button>
        <button type="button" class="btn btn-primary" onClick={props.onClose}>
          Done
        </button>
      </div>
    </Dialog>
  );
}
