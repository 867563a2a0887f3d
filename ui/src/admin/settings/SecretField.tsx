// A key or password: masked with a show/hide toggle, a lock mark when a value
// is stored, and the stored value's status under it. Only a typed value is
// ever sent; the stored one never reaches the page.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import type { SecretFieldView } from "../../bridge";
import { EyeIcon, EyeOffIcon, KeyIcon } from "../../common/icons";
import { DraftInput, Field } from "./SettingsParts";

export function SecretField({
  id,
  label,
  secret,
  onValue,
  placeholder,
}: {
  id: string;
  label: string;
  secret: SecretFieldView;
  onValue: (value: string) => void;
  // Used while nothing is stored; the core's otherwise.
  placeholder?: string;
}): VNode {
  const [shown, setShown] = useState(false);
  return (
    <Field id={id} label={label}>
      <div class={`field-control has-toggle${secret.stored ? " has-adornment" : ""}`}>
        <DraftInput
          id={id}
          type={shown ? "text" : "password"}
          autoComplete="off"
          spellcheck={false}
          placeholder={secret.stored ? secret.placeholder : (placeholder ?? secret.placeholder)}
          value={secret.typed}
          onValue={onValue}
        />
        {secret.stored && (
          <span class="field-adornment beside-toggle settings-lock" title="Stored on the server">
            <KeyIcon size={15} />
          </span>
        )}
        <button
          type="button"
          class="field-toggle"
          aria-label={shown ? `Hide ${label}` : `Show ${label}`}
          aria-pressed={shown}
          onClick={() => setShown(!shown)}
        >
          {shown ? <EyeOffIcon size={17} /> : <EyeIcon size={17} />}
        </button>
      </div>
      <p class={`settings-hint${secret.stored ? " is-stored" : ""}`} data-testid={`${id}-status`}>
        {secret.status}
      </p>
    </Field>
  );
}
