// Registration, code step: six digit boxes, the resend countdown and the
// confirmation that signs the new account in.
import type { VNode } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { useAuth } from "../app/auth";
import { auth, toBridgeError } from "../bridge";
import { FormError, Spinner } from "../common/fields";
import { AlertIcon, ArrowLeftIcon, CheckIcon, MailIcon } from "../common/icons";
import { AuthHeading } from "./AuthFrame";
import { SignInFooter } from "./AuthFooter";
import {
  applyBoxInput,
  applyPaste,
  boxKeyAction,
  codeOf,
  emptyBoxes,
  firstEmptyBox,
  isComplete,
  type BoxChange,
} from "./codeBoxes";
import { resendCountdownText, useCountdown } from "./countdown";

export const INCOMPLETE_CODE_TEXT = "Please enter the full 6-digit verification code";
export const VERIFICATION_FAILED_TEXT = "Verification failed. Please try again.";
export const CODE_RESENT_TEXT = "A fresh verification code has been sent!";
export const CODE_RESENT_SHOWN_MS = 4000;

export function CodeStep({ email, onEdit }: { email: string; onEdit: () => void }): VNode {
  const { confirmRegistration } = useAuth();
  const [boxes, setBoxes] = useState<string[]>(emptyBoxes);
  // The boxes as the last event left them: events may come faster than renders.
  const latestBoxes = useRef<readonly string[]>(boxes);
  const [error, setError] = useState<string | null>(null);
  const [verifying, setVerifying] = useState(false);
  const [resending, setResending] = useState(false);
  const [resent, setResent] = useState(false);
  const countdown = useCountdown();
  const inputs = useRef<(HTMLInputElement | null)[]>([]);
  const running = useRef(false);
  const resentTimer = useRef<ReturnType<typeof setTimeout>>();

  useEffect(() => {
    inputs.current[0]?.focus();
    return () => clearTimeout(resentTimer.current);
  }, []);

  const focusBox = (index: number) => {
    const input = inputs.current[index];
    if (input) {
      input.focus();
      input.select();
    }
  };

  const submit = async (code: readonly string[]) => {
    // A second submit while one is running is ignored.
    if (running.current) return;
    if (!isComplete(code)) {
      setError(INCOMPLETE_CODE_TEXT);
      focusBox(firstEmptyBox(code));
      return;
    }
    running.current = true;
    setVerifying(true);
    setError(null);
    try {
      const result = await confirmRegistration(email, codeOf(code));
      if (result.error) setError(result.error);
    } catch (reason) {
      setError(toBridgeError(reason).message || VERIFICATION_FAILED_TEXT);
    } finally {
      running.current = false;
      setVerifying(false);
    }
  };

  const apply = (change: BoxChange) => {
    latestBoxes.current = change.boxes;
    setBoxes(change.boxes);
    focusBox(change.focus);
    if (change.submit) void submit(change.boxes);
  };

  const onInput = (index: number, event: Event) => {
    const input = event.currentTarget as HTMLInputElement;
    const change = applyBoxInput(latestBoxes.current, index, input.value);
    // The box shows what the rules kept, even when nothing changed.
    input.value = change.boxes[index];
    apply(change);
  };

  const onPaste = (event: ClipboardEvent) => {
    event.preventDefault();
    const change = applyPaste(latestBoxes.current, event.clipboardData?.getData("text") ?? "");
    if (change) apply(change);
  };

  const onKeyDown = (index: number, event: KeyboardEvent) => {
    const action = boxKeyAction(latestBoxes.current, index, event.key);
    if (!action) return;
    event.preventDefault();
    if (action.kind === "focus") focusBox(action.index);
    else void submit(latestBoxes.current);
  };

  const resend = async () => {
    if (resending || countdown.running) return;
    setResending(true);
    setError(null);
    try {
      const result = await auth.resendVerificationCode(email);
      if (result.error) {
        setError(result.error);
        return;
      }
      countdown.restart();
      setResent(true);
      clearTimeout(resentTimer.current);
      resentTimer.current = setTimeout(() => setResent(false), CODE_RESENT_SHOWN_MS);
    } catch (reason) {
      setError(toBridgeError(reason).message || "Failed to resend verification code");
    } finally {
      setResending(false);
    }
  };

  return (
    <>
      <span class="auth-icon-badge">
        <MailIcon size={22} />
      </span>
      <AuthHeading
        title="Check your email"
        subtitle={
          <>
            We sent a 6-digit confirmation code to <strong>{email}</strong>
          </>
        }
      />
      <form
        class="auth-form"
        onSubmit={(event) => {
          event.preventDefault();
          void submit(latestBoxes.current);
        }}
      >
        {error && (
          <FormError>
            <AlertIcon />
            <span>{error}</span>
          </FormError>
        )}
        {resent && (
          <div class="form-success" role="status">
            <CheckIcon />
            <span>{CODE_RESENT_TEXT}</span>
          </div>
        )}
        <div class="code-boxes" role="group" aria-label="Verification code">
          {boxes.map((digit, index) => (
            <input
              key={index}
              ref={(el) => {
                inputs.current[index] = el;
              }}
              class={`code-box${digit ? " filled" : ""}`}
              data-testid={`code-box-${index}`}
              value={digit}
              inputMode="numeric"
              autoComplete={index === 0 ? "one-time-code" : "off"}
              aria-label={`Digit ${index + 1} of 6`}
              onInput={(event) => onInput(index, event)}
              onPaste={onPaste}
              onKeyDown={(event) => onKeyDown(index, event)}
              onFocus={(event) => (event.currentTarget as HTMLInputElement).select()}
            />
          ))}
        </div>
        <button type="submit" class="btn btn-primary btn-block" disabled={verifying}>
          {verifying && <Spinner />}
          {verifying ? "Verifying…" : "Verify & Create Account"}
        </button>
        <div class="resend" aria-live="polite" data-testid="resend">
          {countdown.running ? (
            resendCountdownText(countdown.seconds)
          ) : (
            <button type="button" class="link-button" onClick={resend} disabled={resending}>
              Resend verification code
            </button>
          )}
        </div>
        <div class="code-actions">
          <button type="button" class="link-button" onClick={onEdit}>
            <ArrowLeftIcon size={14} /> Edit registration details
          </button>
        </div>
      </form>
      <SignInFooter />
    </>
  );
}
