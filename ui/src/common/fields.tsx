// Form fields shared by the screens: a labelled text field and a password
// field with a show/hide toggle.
import type { ComponentChildren, VNode } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { EyeIcon, EyeOffIcon } from "./icons";
import "./forms.css";

// Focus on mount instead of the `autofocus` attribute: the browser honours
// that once per document (a screen shown after navigating would start
// unfocused) and applies it late, taking the focus from a field the user
// has already moved to.
function useFocusOnMount(autoFocus: boolean | undefined) {
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (autoFocus) ref.current?.focus();
  }, []);
  return ref;
}

interface FieldProps {
  id: string;
  label: string;
  value: string;
  onValue: (value: string) => void;
  placeholder?: string;
  autoComplete?: string;
  required?: boolean;
  autoFocus?: boolean;
  disabled?: boolean;
  // Drawn inside the field's right edge (a status mark).
  adornment?: ComponentChildren;
  // Drawn under the field (status lines, strength bars).
  children?: ComponentChildren;
  describedBy?: string;
  invalid?: boolean;
}

// Runs the field's own filter while typing and keeps the input showing the
// filtered text even when the filter changed nothing in the state.
function inputHandler(onValue: (value: string) => void, filter?: (typed: string) => string) {
  return (event: Event) => {
    const input = event.currentTarget as HTMLInputElement;
    const value = filter ? filter(input.value) : input.value;
    if (value !== input.value) input.value = value;
    onValue(value);
  };
}

export function TextField({
  id,
  label,
  value,
  onValue,
  placeholder,
  autoComplete,
  required,
  autoFocus,
  disabled,
  adornment,
  children,
  describedBy,
  invalid,
  type = "text",
  inputMode,
  filter,
}: FieldProps & { type?: string; inputMode?: "text" | "email" | "numeric"; filter?: (typed: string) => string }): VNode {
  const inputRef = useFocusOnMount(autoFocus);
  return (
    <div class="field">
      <label class="field-label" for={id}>
        {label}
      </label>
      <div class={`field-control${adornment ? " has-adornment" : ""}`}>
        <input
          ref={inputRef}
          id={id}
          name={id}
          class="field-input"
          type={type}
          inputMode={inputMode}
          value={value}
          placeholder={placeholder}
          autoComplete={autoComplete}
          required={required}
          disabled={disabled}
          spellcheck={false}
          aria-describedby={describedBy}
          aria-invalid={invalid ? "true" : undefined}
          onInput={inputHandler(onValue, filter)}
        />
        {adornment && <span class="field-adornment">{adornment}</span>}
      </div>
      {children}
    </div>
  );
}

export function PasswordField(props: FieldProps): VNode {
  const [shown, setShown] = useState(false);
  const { id, label, value, onValue, placeholder, autoComplete, required, autoFocus, disabled, adornment, children } =
    props;
  const inputRef = useFocusOnMount(autoFocus);
  return (
    <div class="field">
      <label class="field-label" for={id}>
        {label}
      </label>
      <div class={`field-control has-toggle${adornment ? " has-adornment" : ""}`}>
        <input
          ref={inputRef}
          id={id}
          name={id}
          class="field-input"
          type={shown ? "text" : "password"}
          value={value}
          placeholder={placeholder}
          autoComplete={autoComplete}
          required={required}
          disabled={disabled}
          spellcheck={false}
          aria-describedby={props.describedBy}
          aria-invalid={props.invalid ? "true" : undefined}
          onInput={inputHandler(onValue)}
        />
        {adornment && <span class="field-adornment beside-toggle">{adornment}</span>}
        <button
          type="button"
          class="field-toggle"
          aria-label={shown ? "Hide password" : "Show password"}
          aria-pressed={shown}
          aria-controls={id}
          onClick={() => setShown((s) => !s)}
        >
          {shown ? <EyeOffIcon /> : <EyeIcon />}
        </button>
      </div>
      {children}
    </div>
  );
}

export function FormError({ children, id }: { children: ComponentChildren; id?: string }): VNode {
  return (
    <div class="form-error" role="alert" id={id}>
      {children}
    </div>
  );
}

export function Spinner(): VNode {
  return <span class="button-spinner" aria-hidden="true" />;
}
