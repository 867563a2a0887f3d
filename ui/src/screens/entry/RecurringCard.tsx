// The form's recurring setting: a switch, the schedule's wording and next
// date as the core writes them, and the schedule editor. Nothing is booked
// here; the rule is made when the transaction is saved.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import type { EntryForm, Schedule } from "../../bridge";
import { PencilIcon } from "../common/actionIcons";
import { ScheduleEditorDialog } from "../recurring/ScheduleEditorDialog";
import { RepeatIcon } from "../recurring/recurringIcons";

type Recurring = Pick<EntryForm, "recurringOn" | "recurring">;

export interface RecurringCardProps {
  startDate: string;
  recurringOn: boolean;
  schedule: Schedule | null;
  title: string;
  subtitle: string;
  next: string | null;
  onChange(change: Recurring): void;
}

export function RecurringCard({ startDate, recurringOn, schedule, title, subtitle, next, onChange }: RecurringCardProps): VNode {
  const [editorOpen, setEditorOpen] = useState(false);
  const scheduled = recurringOn && schedule !== null;

  const toggle = () => {
    if (recurringOn) {
      onChange({ recurringOn: false, recurring: null });
      return;
    }
    onChange({ recurringOn: true, recurring: schedule });
    setEditorOpen(true);
  };

  return (
    <section class={`entry-card entry-recurring${recurringOn ? " is-on" : ""}`} aria-labelledby="entry-recurring-title">
      <div class="entry-recurring-head">
        <span class="entry-recurring-icon">
          <RepeatIcon size={18} />
        </span>
        <div class="entry-recurring-text">
          <h3 id="entry-recurring-title" class="entry-card-title">
            {title}
          </h3>
          <p class="entry-recurring-subtitle">{subtitle}</p>
        </div>
        <button
          type="button"
          class="entry-switch"
          role="switch"
          aria-checked={recurringOn}
          aria-labelledby="entry-recurring-title"
          onClick={toggle}
        >
          <span class="entry-switch-knob" />
        </button>
      </div>
      {scheduled && (
        <div class="entry-recurring-scheduled">
          <span class="entry-recurring-next">
            Next: <span class="entry-recurring-date">{next ?? ""}</span>
            <span class="entry-tag is-pending"> Scheduled Pending</span>
          </span>
          <button type="button" class="btn btn-secondary entry-recurring-edit" onClick={() => setEditorOpen(true)}>
            <PencilIcon size={14} /> Edit Rule
          </button>
        </div>
      )}
      {editorOpen && (
        <ScheduleEditorDialog
          startDate={startDate}
          initial={schedule}
          canRemove={true}
          onApply={(applied) => {
            setEditorOpen(false);
            onChange({ recurringOn: true, recurring: applied });
          }}
          onRemove={() => {
            setEditorOpen(false);
            onChange({ recurringOn: false, recurring: null });
          }}
          onClose={() => {
            setEditorOpen(false);
            // Closing before a schedule was ever applied leaves nothing to repeat.
            if (schedule === null) onChange({ recurringOn: false, recurring: null });
          }}
        />
      )}
    </section>
  );
}
