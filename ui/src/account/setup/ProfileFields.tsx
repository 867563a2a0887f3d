// Pieces every new-ledger form shares: the profile name field and the
// encryption note under it.
import type { VNode } from "preact";
import { TextField } from "../../common/fields";
import { ShieldIcon } from "../../common/icons";
import { ENCRYPTION_NOTE } from "./setupTexts";

export interface ProfileNameFieldProps {
  id: string;
  value: string;
  onValue(value: string): void;
  disabled: boolean;
  placeholder?: string;
}

export function ProfileNameField({ id, value, onValue, disabled, placeholder }: ProfileNameFieldProps): VNode {
  return (
    <TextField
      id={id}
      label="Profile Name"
      value={value}
      onValue={onValue}
      placeholder={placeholder}
      autoComplete="name"
      required
      autoFocus
      disabled={disabled}
    />
  );
}

export function EncryptionNote({ text = ENCRYPTION_NOTE }: { text?: string }): VNode {
  return (
    <p class="panel-note">
      <ShieldIcon size={16} />
      <span>{text}</span>
    </p>
  );
}
