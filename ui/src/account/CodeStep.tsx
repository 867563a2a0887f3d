// Registration, code step: six digit boxes, the resend countdown and the
// confirmation that signs the new account in.
import type { VNode } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { useAuth } from "../app/auth";
import { auth, toBridgeError } from "../bridge";
import { CodeBoxInputs, useCodeBoxes } from "../common/CodeBoxInputs";
import { FormError, Spinner } from "../common/fields";
import { AlertIcon, ArrowLeftIcon, CheckIcon, MailIcon } from "../common/icons";
import { AuthHeading } from "./AuthFrame";
import { SignInFooter } from "./AuthFooter";
import { codeOf, firstEmptyBox, isComplete, type CodeBoxes } from "./codeBoxes";
import { resendCountdownText, useCountdown } from "./countdown";

export const INCOMPLETE_CODE_TEXT = "Please enter the full 6-digit verification code";
export const VERIFICATION_FAILED_TEXT = "Verification failed. Please try again.";
export const CODE_RESENT_TEXT = "A fresh verification code has been sent!";
export const CODE_RESENT_SHOWN_MS = 4000;

export function CodeStep({ email, onEdit }: { email: string; onEdit: () => void }): VNode {
  const { confirmRegistration } = useAuth();
  const code = useCodeBoxes({ onSubmit: (boxes) => void submit(boxes) });
  const [error, setError] = useState<string | null>(null);
  const [verifying, setVerifying] = useState(false);
  const [resending, setResending] = useState(false);
  const [resent, setResent] = useState(false);
  const countdown = useCountdown();
  const running = useRef(false);
  const resentTimer = useRef<ReturnType<typeof setTimeout>>();

  useEffect(() => {
    code.focusFirstBox();
    return () => clearTimeout(resentTimer.current);
  }, []);

  const submit = async (boxes: CodeBoxes) => {
    // A second submit while one is running is ignored.
    if (running.current) return;
    if (!isComplete(boxes)) {
      setError(INCOMPLETE_CODE_TEXT);
      code.focusBox(firstEmptyBox(boxes));
      return;
    }
    running.current = true;
    setVerifying(true);
    setError(null);
    try {
      const result = await confirmRegistration(email, codeOf(boxes));
      if (result.error) setError(result.error);
    } catch (reason) {
      setError(toBridgeError(reason).message || VERIFICATION_FAILED_TEXT);
    } finally {
      running.current = false;
      setVerifying(false);
    }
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
          void submit(code.current());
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
        <CodeBoxInputs control={code} label="Verification code" />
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
