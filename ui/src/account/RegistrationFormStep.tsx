// Registration, form step. The core checks the form in its order and sends the
// verification code; the page shows the live user-name status, the strength
// and the terms box.
import type { VNode } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { NETWORK_ERROR_TEXT } from "../app/auth";
import { auth, toBridgeError } from "../bridge";
import { FormError, PasswordField, Spinner, TextField } from "../common/fields";
import { AlertIcon, CheckIcon } from "../common/icons";
import { AuthHeading } from "./AuthFrame";
import { SignInFooter } from "./AuthFooter";
import { LegalDialog } from "./LegalDialog";
import type { LegalTab } from "./legalTexts";
import { registrationSegmentColour, StrengthBar, usePasswordStrength } from "./passwordStrength";
import { normaliseUsernameInput } from "./usernameInput";
import { createUsernameWatch, IDLE_USERNAME, type UsernameView, type UsernameWatch } from "./usernameWatch";

export const TERMS_HIGHLIGHT_MS = 800;

export interface RegistrationValues {
  name: string;
  email: string;
  username: string;
  password: string;
  confirmPassword: string;
  termsAccepted: boolean;
}

export const EMPTY_REGISTRATION: RegistrationValues = {
  name: "",
  email: "",
  username: "",
  password: "",
  confirmPassword: "",
  termsAccepted: false,
};

export interface RegistrationFormStepProps {
  values: RegistrationValues;
  // Takes an update of the latest values: events may come faster than renders
  // (the system filling several fields at once).
  onValues: (update: (values: RegistrationValues) => RegistrationValues) => void;
  // The code was sent to this address.
  onCodeSent: (email: string) => void;
}

function UsernameStatusLine({ view }: { view: UsernameView }): VNode {
  const tone = view.kind === "available" ? "ok" : view.kind === "checking" || view.kind === "idle" ? "" : "bad";
  return (
    <div class={`field-status ${tone}`} id="register-username-status" aria-live="polite" data-testid="username-status">
      {view.kind === "checking" && <span class="status-spinner" aria-hidden="true" />}
      {view.kind === "available" && <CheckIcon size={14} />}
      {view.message}
    </div>
  );
}

export function RegistrationFormStep({ values, onValues, onCodeSent }: RegistrationFormStepProps): VNode {
  const [usernameView, setUsernameView] = useState<UsernameView>(IDLE_USERNAME);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [termsHighlighted, setTermsHighlighted] = useState(false);
  const [legalTab, setLegalTab] = useState<LegalTab | null>(null);
  const strength = usePasswordStrength(values.password);
  const watch = useRef<UsernameWatch | null>(null);
  const highlightTimer = useRef<ReturnType<typeof setTimeout>>();

  useEffect(() => {
    const created = createUsernameWatch({
      status: auth.usernameStatus,
      check: auth.checkUsername,
      onView: setUsernameView,
    });
    watch.current = created;
    // Back from the code step: the name is still there and gets its status again.
    if (values.username !== "") created.update(values.username);
    return () => {
      created.dispose();
      clearTimeout(highlightTimer.current);
    };
    // Only once: later names go through `set`.
  }, []);

  const set = <K extends keyof RegistrationValues>(key: K, value: RegistrationValues[K]) => {
    onValues((latest) => ({ ...latest, [key]: value }));
    if (key === "username") watch.current?.update(value as string);
  };

  const highlightTerms = () => {
    clearTimeout(highlightTimer.current);
    setTermsHighlighted(true);
    highlightTimer.current = setTimeout(() => setTermsHighlighted(false), TERMS_HIGHLIGHT_MS);
  };

  const submit = async (event: Event) => {
    event.preventDefault();
    if (busy) return;
    setBusy(true);
    setError(null);
    // A finished check of this very name is reused; otherwise the core checks now.
    const finished =
      (usernameView.kind === "available" || usernameView.kind === "taken") && usernameView.name === values.username
        ? usernameView.availability
        : undefined;
    try {
      const result = await auth.submitRegistration({ ...values, availability: finished });
      if (result.error) {
        setError(result.error);
        if (result.highlightTerms) highlightTerms();
        setBusy(false);
        return;
      }
      onCodeSent(values.email.trim());
    } catch (reason) {
      setError(toBridgeError(reason).message || NETWORK_ERROR_TEXT);
      setBusy(false);
    }
  };

  const confirmShown = values.confirmPassword !== "";
  const matches = values.password === values.confirmPassword;

  return (
    <>
      <AuthHeading title="Create your account" subtitle="Start managing your money smarter" />
      <form class="auth-form auth-form-compact" onSubmit={submit} noValidate>
        {error && (
          <FormError>
            <AlertIcon />
            <span>{error}</span>
          </FormError>
        )}
        <TextField
          id="register-name"
          label="Full Name"
          value={values.name}
          onValue={(v) => set("name", v)}
          placeholder="John Doe"
          autoComplete="name"
          autoFocus
        />
        <TextField
          id="register-email"
          label="Email"
          type="email"
          inputMode="email"
          value={values.email}
          onValue={(v) => set("email", v)}
          placeholder="john@example.com"
          autoComplete="email"
        />
        <TextField
          id="register-username"
          label="Username"
          value={values.username}
          onValue={(v) => set("username", v)}
          filter={normaliseUsernameInput}
          placeholder="johndoe"
          autoComplete="username"
          describedBy="register-username-status"
          invalid={usernameView.kind === "tooShort" || usernameView.kind === "invalid" || usernameView.kind === "taken"}
        >
          {usernameView.kind !== "idle" && <UsernameStatusLine view={usernameView} />}
        </TextField>
        <PasswordField
          id="register-password"
          label="Password"
          value={values.password}
          onValue={(v) => set("password", v)}
          placeholder="Min. 8 characters"
          autoComplete="new-password"
        >
          {values.password !== "" && (
            <StrengthBar
              level={strength.registration.level}
              segments={3}
              colour={() => registrationSegmentColour(strength.registration.level)}
              label={strength.registration.label}
            />
          )}
        </PasswordField>
        <PasswordField
          id="register-confirm"
          label="Confirm Password"
          value={values.confirmPassword}
          onValue={(v) => set("confirmPassword", v)}
          placeholder="Repeat password"
          autoComplete="new-password"
          adornment={
            confirmShown ? (
              <span
                class={`match-tick${matches ? " matches" : ""}`}
                data-testid="match-tick"
                data-matches={String(matches)}
                role="img"
                aria-label={matches ? "Passwords match" : "Passwords do not match"}
              >
                <CheckIcon size={17} />
              </span>
            ) : undefined
          }
        />
        <div class={`terms${termsHighlighted ? " highlighted" : ""}`} data-testid="terms">
          <input
            id="register-terms"
            type="checkbox"
            checked={values.termsAccepted}
            onChange={(event) => set("termsAccepted", (event.currentTarget as HTMLInputElement).checked)}
          />
          <span>
            <label for="register-terms">I have read and agree to Quavel's</label>{" "}
            <button type="button" class="link-button" onClick={() => setLegalTab("terms")}>
              Terms of Service
            </button>{" "}
            and{" "}
            <button type="button" class="link-button" onClick={() => setLegalTab("privacy")}>
              Privacy Policy
            </button>
            .
          </span>
        </div>
        <button type="submit" class="btn btn-primary btn-block" disabled={busy}>
          {busy && <Spinner />}
          {busy ? "Sending verification code…" : "Continue & Verify Email"}
        </button>
      </form>
      <SignInFooter />
      {legalTab && <LegalDialog tab={legalTab} onTab={setLegalTab} onClose={() => setLegalTab(null)} />}
    </>
  );
}
