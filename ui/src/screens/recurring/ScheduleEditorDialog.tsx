// The "Recurring Schedule" editor. The core holds the schedule while it is
// edited: every change goes to it and the dialog draws the state it answers,
// derived values and preview included. The page keeps only the number a user
// is in the middle of typing and which field Apply pointed out.
import type { RefObject, VNode } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { recurring, toBridgeError, type Schedule, type ScheduleEditorState } from "../../bridge";
import { Dialog } from "../../common/Dialog";
import { CheckIcon, CloseIcon } from "../../common/icons";
import { ViewLoading } from "../common/ViewStatus";
import { ChevronDownIcon } from "./recurringIcons";
import "./recurring.css";

export interface ScheduleEditorDialogProps {
  startDate: string;
  initial: Schedule | null;
  canRemove: boolean;
  onApply(schedule: Schedule): void;
  onRemove(): void;
  onClose(): void;
}

type EditorChange = Partial<Record<string, string | number>>;
type ApplyAnswer = { schedule: Schedule | null; problem: string | null };
// The fields Apply can point out.
type ProblemField = "interval" | "endCount" | "endDate" | "dayOfMonth";

const FREQUENCIES: { value: string; label: string }[] = [
  { value: "monthly", label: "Monthly" },
  { value: "weekly", label: "Weekly" },
  { value: "custom_days", label: "Every X Days" },
  { value: "custom_months", label: "Every X Months" },
];

const END_TYPES: { value: string; label: string }[] = [
  { value: "never", label: "Never (Ongoing until cancelled)" },
  { value: "after_count", label: "After a number of payments" },
  { value: "until_date", label: "Until a specific date" },
];

const DAYS = Array.from({ length: 31 }, (_, i) => i + 1);

function logFailure(what: string) {
  return (reason: unknown) => console.error(`[schedule editor] ${what}:`, toBridgeError(reason).message);
}

function problemNotice(problem: ProblemField, state: ScheduleEditorState): string {
  switch (problem) {
    case "interval":
      return `Enter a number from 1 to ${state.maxInterval}.`;
    case "endCount":
      return "Enter a number from 2 to 120.";
    case "endDate":
      return `Choose a date on or after ${state.preview[1]?.displayDate ?? state.nextDate}.`;
    case "dayOfMonth":
      return "Choose a day from 1 to 31.";
  }
}

// The core's state, changed one answer at a time: a change waits for the
// answer to the one before, so quick changes build on each other and the
// last answer drawn is the latest.
function useEditorState(startDate: string, initial: Schedule | null) {
  const [state, setState] = useState<ScheduleEditorState | null>(null);
  const current = useRef<ScheduleEditorState | null>(null);
  const queue = useRef<Promise<unknown>>(Promise.resolve());
  const live = useRef(true);

  const take = (next: ScheduleEditorState) => {
    current.current = next;
    if (live.current) setState(next);
  };

  useEffect(() => {
    live.current = true;
    queue.current = recurring.openEditor(startDate, initial).then(take, logFailure("Could not open the editor"));
    return () => {
      live.current = false;
    };
  }, []);

  const update = (change: EditorChange) => {
    queue.current = queue.current.then(() => {
      if (!current.current) return;
      return recurring.updateEditor(current.current, change).then(take, logFailure("Could not change the schedule"));
    });
  };

  // Apply runs after every change already sent.
  const apply = (): Promise<ApplyAnswer | null> => {
    const run = queue.current.then(() => (current.current ? recurring.applyEditor(current.current) : null));
    queue.current = run.catch(() => undefined);
    return run;
  };

  return { state, update, apply };
}

export function ScheduleEditorDialog({
  startDate,
  initial,
  canRemove,
  onApply,
  onRemove,
  onClose,
}: ScheduleEditorDialogProps): VNode {
  const { state, update, apply } = useEditorState(startDate, initial);
  const [problem, setProblem] = useState<ProblemField | null>(null);
  // What is typed in a number box while it has the focus; the core's
  // coerced value shows once the user leaves it.
  const [typed, setTyped] = useState<{ interval?: string; endCount?: string }>({});
  const fields = {
    interval: useRef<HTMLInputElement>(null),
    endCount: useRef<HTMLInputElement>(null),
    endDate: useRef<HTMLInputElement>(null),
    dayOfMonth: useRef<HTMLButtonElement>(null),
  };

  useEffect(() => {
    if (problem) fields[problem].current?.focus();
  }, [problem]);

  const change = (next: EditorChange) => {
    setProblem(null);
    update(next);
  };

  const typeNumber = (key: "interval" | "endCount", text: string) => {
    setTyped((t) => ({ ...t, [key]: text }));
    change({ [key]: text });
  };
  const leaveNumber = (key: "interval" | "endCount") =>
    setTyped((t) => {
      const { [key]: _left, ...rest } = t;
      return rest;
    });

  const submit = () => {
    apply().then((answer) => {
      if (!answer) return;
      if (answer.problem) setProblem(answer.problem as ProblemField);
      else if (answer.schedule) onApply(answer.schedule);
    }, logFailure("Could not apply the schedule"));
  };

  const invalid = (field: ProblemField) => (problem === field ? "true" : undefined);
  const notice = (field: ProblemField) =>
    problem === field && state ? (
      <p id={`schedule-problem-${field}`} class="schedule-problem" role="alert">
        {problemNotice(field, state)}
      </p>
    ) : null;

  return (
    <Dialog labelledBy="schedule-editor-title" onClose={onClose} class="schedule-editor">
      <header class="recurring-dialog-header">
        <h2 id="schedule-editor-title" class="recurring-dialog-title">
          Recurring Schedule
        </h2>
        <p class="recurring-dialog-subline">Set repetition &amp; automated pending queue</p>
        <button type="button" class="dialog-close" aria-label="Close" onClick={onClose}>
          <CloseIcon />
        </button>
      </header>
      {!state ? (
        <ViewLoading />
      ) : (
        <form
          class="schedule-form"
          noValidate
          onSubmit={(event) => {
            event.preventDefault();
            submit();
          }}
        >
          <section class="schedule-section" aria-labelledby="schedule-frequency">
            <h3 id="schedule-frequency" class="schedule-section-title">
              Repeat Frequency
            </h3>
            <div class="schedule-choices" role="radiogroup" aria-labelledby="schedule-frequency">
              {FREQUENCIES.map(({ value, label }) => (
                <ChoiceButton
                  key={value}
                  label={label}
                  chosen={state.frequency === value}
                  onChoose={() => change({ frequency: value })}
                />
              ))}
            </div>
          </section>

          {state.showInterval && (
            <section class="schedule-box" aria-labelledby="schedule-interval-label">
              <span id="schedule-interval-label" class="schedule-box-label">
                {state.intervalLabel}
              </span>
              <div class="schedule-line">
                <span>Every</span>
                <input
                  ref={fields.interval}
                  class="field-input schedule-number"
                  type="number"
                  inputMode="numeric"
                  min={1}
                  max={state.maxInterval}
                  step={1}
                  required
                  aria-labelledby="schedule-interval-label"
                  aria-invalid={invalid("interval")}
                  aria-describedby={problem === "interval" ? "schedule-problem-interval" : undefined}
                  value={typed.interval ?? String(state.interval)}
                  onInput={(event) => typeNumber("interval", event.currentTarget.value)}
                  onBlur={() => leaveNumber("interval")}
                />
                <span>{state.intervalUnit}</span>
              </div>
              {notice("interval")}
            </section>
          )}

          {state.showRepeatOn && (
            <section class="schedule-section" aria-labelledby="schedule-repeat-on">
              <h3 id="schedule-repeat-on" class="schedule-section-title">
                Repeat On
              </h3>
              <div class="schedule-choices is-pair" role="radiogroup" aria-labelledby="schedule-repeat-on">
                <ChoiceButton
                  label={state.sameDayLabel}
                  chosen={state.dayMode === "same_day"}
                  onChoose={() => change({ dayMode: "same_day" })}
                />
                <ChoiceButton
                  label="Custom Day"
                  chosen={state.dayMode === "specific_day"}
                  onChoose={() => change({ dayMode: "specific_day" })}
                />
              </div>
              {state.dayMode === "specific_day" && (
                <div class="schedule-line schedule-custom-day">
                  <span>Repeats on day</span>
                  <DayDropDown
                    buttonRef={fields.dayOfMonth}
                    day={state.chosenDay}
                    invalid={problem === "dayOfMonth"}
                    onPick={(day) => change({ chosenDay: day })}
                  />
                  <span>of every month</span>
                </div>
              )}
              {notice("dayOfMonth")}
            </section>
          )}

          <section class="schedule-section" aria-labelledby="schedule-end">
            <h3 id="schedule-end" class="schedule-section-title">
              End Condition
            </h3>
            <div class="schedule-end-choices" role="radiogroup" aria-labelledby="schedule-end">
              {END_TYPES.map(({ value, label }) => (
                <label key={value} class={`schedule-end-choice${state.endType === value ? " is-chosen" : ""}`}>
                  <input
                    type="radio"
                    name="schedule-end-type"
                    value={value}
                    checked={state.endType === value}
                    onChange={() => change({ endType: value })}
                  />
                  <span>{label}</span>
                </label>
              ))}
            </div>
            {state.endType === "after_count" && (
              <div class="schedule-line schedule-end-detail">
                <label for="schedule-end-count">End after</label>
                <input
                  ref={fields.endCount}
                  id="schedule-end-count"
                  class="field-input schedule-number"
                  type="number"
                  inputMode="numeric"
                  min={2}
                  max={120}
                  step={1}
                  required
                  aria-invalid={invalid("endCount")}
                  aria-describedby={problem === "endCount" ? "schedule-problem-endCount" : undefined}
                  value={typed.endCount ?? String(state.endCount)}
                  onInput={(event) => typeNumber("endCount", event.currentTarget.value)}
                  onBlur={() => leaveNumber("endCount")}
                />
                <span>total payments</span>
              </div>
            )}
            {notice("endCount")}
            {state.endType === "until_date" && (
              <div class="schedule-line schedule-end-detail">
                <label for="schedule-end-date">End on or before</label>
                <input
                  ref={fields.endDate}
                  id="schedule-end-date"
                  class="field-input schedule-date"
                  type="date"
                  required
                  min={state.nextDate}
                  aria-invalid={invalid("endDate")}
                  aria-describedby={problem === "endDate" ? "schedule-problem-endDate" : undefined}
                  value={state.endDate}
                  onInput={(event) => change({ endDate: event.currentTarget.value })}
                />
              </div>
            )}
            {notice("endDate")}
          </section>

          <SchedulePreview rows={state.preview} />

          <div class="recurring-dialog-buttons">
            {canRemove && (
              <button type="button" class="btn btn-danger schedule-remove" onClick={onRemove}>
                Remove
              </button>
            )}
            <button type="button" class="btn btn-secondary" onClick={onClose}>
              Cancel
            </button>
            <button type="submit" class="btn btn-primary">
              Apply Schedule
            </button>
          </div>
        </form>
      )}
    </Dialog>
  );
}

function ChoiceButton({ label, chosen, onChoose }: { label: string; chosen: boolean; onChoose(): void }): VNode {
  return (
    <button
      type="button"
      role="radio"
      aria-checked={chosen}
      class={`schedule-choice${chosen ? " is-chosen" : ""}`}
      onClick={onChoose}
    >
      <span>{label}</span>
      {chosen && <CheckIcon size={16} class="schedule-choice-check" />}
    </button>
  );
}

// The chosen day and the "Select Day" panel under it. Pressing anywhere
// outside the panel (or its button) closes it.
function DayDropDown({
  day,
  invalid,
  buttonRef,
  onPick,
}: {
  day: number;
  invalid: boolean;
  buttonRef: RefObject<HTMLButtonElement>;
  onPick(day: number): void;
}): VNode {
  const [open, setOpen] = useState(false);
  const wrap = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const outside = (event: Event) => {
      if (wrap.current && !wrap.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", outside, true);
    return () => document.removeEventListener("pointerdown", outside, true);
  }, [open]);

  return (
    <div ref={wrap} class="schedule-day">
      <button
        ref={buttonRef}
        type="button"
        class="schedule-day-button"
        aria-haspopup="true"
        aria-expanded={open}
        aria-label={`Day ${day}`}
        aria-invalid={invalid ? "true" : undefined}
        onClick={() => setOpen((o) => !o)}
      >
        <span>{day}</span>
        <ChevronDownIcon size={14} />
      </button>
      {open && (
        <div
          class="schedule-day-panel"
          role="group"
          aria-labelledby="schedule-day-panel-title"
          onKeyDown={(event) => {
            // Escape closes the panel first, the dialog only after.
            if (event.key === "Escape") {
              event.stopPropagation();
              setOpen(false);
              buttonRef.current?.focus();
            }
          }}
        >
          <span id="schedule-day-panel-title" class="schedule-day-panel-title">
            Select Day
          </span>
          <div class="schedule-day-grid">
            {DAYS.map((d) => (
              <button
                key={d}
                type="button"
                class={`schedule-day-option${d === day ? " is-chosen" : ""}`}
                aria-pressed={d === day}
                onClick={() => {
                  setOpen(false);
                  onPick(d);
                  buttonRef.current?.focus();
                }}
              >
                {d}
              </button>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}

function SchedulePreview({ rows }: { rows: ScheduleEditorState["preview"] }): VNode {
  return (
    <section class="schedule-preview" aria-labelledby="schedule-preview-title">
      <div class="schedule-preview-head">
        <h3 id="schedule-preview-title" class="schedule-section-title">
          Schedule Preview
        </h3>
        <span class="schedule-preview-note">Auto-creates as Pending</span>
      </div>
      <ol class="schedule-preview-rows">
        {rows.map((row) => (
          <li key={row.label} class="schedule-preview-row">
            <span class="schedule-preview-label">{row.label}</span>
            <span class="schedule-preview-date">{row.displayDate}</span>
            {row.tag && <span class="schedule-preview-tag">{row.tag}</span>}
          </li>
        ))}
      </ol>
    </section>
  );
}
