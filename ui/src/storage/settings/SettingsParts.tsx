// The building blocks every settings section draws with: the titled section,
// a row with its title, subtitle and right-hand part, and the section's
// success and error lines.
import type { ComponentChildren, VNode } from "preact";
import { toBridgeError } from "../../bridge";
import { FormError } from "../../common/fields";
import { AlertIcon, CheckIcon, ChevronRightIcon } from "../../common/icons";

export function SettingsSection({
  title,
  id,
  children,
}: {
  title?: string;
  id: string;
  children: ComponentChildren;
}): VNode {
  return (
    <section class="settings-section" aria-labelledby={title ? `${id}-title` : undefined} data-section={id}>
      {title && (
        <h2 id={`${id}-title`} class="settings-section-title">
          {title}
        </h2>
      )}
      <div class="settings-group">{children}</div>
    </section>
  );
}

interface RowProps {
  icon?: ComponentChildren;
  title: string;
  subtitle?: ComponentChildren;
  // A label or control at the right-hand end.
  end?: ComponentChildren;
  danger?: boolean;
  disabled?: boolean;
  onClick?: () => void;
  testId?: string;
}

// A row that acts is a button; a row that only tells something is not.
export function SettingsRow({ icon, title, subtitle, end, danger, disabled, onClick, testId }: RowProps): VNode {
  const body = (
    <>
      {icon && <span class={`settings-row-icon${danger ? " is-danger" : ""}`}>{icon}</span>}
      <span class="settings-row-text">
        <span class="settings-row-title">{title}</span>
        {subtitle && <span class="settings-row-subtitle">{subtitle}</span>}
      </span>
      {end ?? (onClick && <ChevronRightIcon size={18} class="settings-row-chevron" />)}
    </>
  );
  const className = `settings-row${danger ? " is-danger" : ""}`;
  return onClick ? (
    <button type="button" class={className} onClick={onClick} disabled={disabled} data-testid={testId}>
      {body}
    </button>
  ) : (
    <div class={className} data-testid={testId}>
      {body}
    </div>
  );
}

export function SuccessLine({ text }: { text: string | null }): VNode | null {
  return text ? (
    <div class="form-success settings-line" role="status">
      <CheckIcon size={16} />
      <span>{text}</span>
    </div>
  ) : null;
}

export function ErrorLine({ text }: { text: string | null }): VNode | null {
  return text ? (
    <div class="settings-line">
      <FormError>
        <AlertIcon size={16} />
        <span>{text}</span>
      </FormError>
    </div>
  ) : null;
}

// The text to show for a failed call: its own message, else the section's.
export function failureText(reason: unknown, fallback: string): string {
  const message = toBridgeError(reason).message;
  return message.trim() !== "" ? message : fallback;
}
