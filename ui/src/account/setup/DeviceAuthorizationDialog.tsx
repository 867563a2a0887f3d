// The e-mailed 6-digit code that lets this device import a database file or
// start a fresh one while the account's ledger lives on another device.
import type { VNode } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { NETWORK_ERROR_TEXT } from "../../app/auth";
import { auth, toBridgeError, type AuthResult } from "../../bridge";
import { CodeBoxInputs, useCodeBoxes } from "../../common/CodeBoxInputs";
import { Dialog } from "../../common/Dialog";
import { FormError, Spinner } from "../../common/fields";
import { AlertIcon, ShieldIcon } from "../../common/icons";
import { codeOf, isComplete, type CodeBoxes } from "../codeBoxes";
import { resendCountdownText, useCountdown } from "../countdown";
import "../auth.css";
import "./deviceAuth.css";

export type DeviceAuthorizationAction = "import" | "create";

export interface DeviceAuthorizationDialogProps {
  email: string;
  action: DeviceAuthorizationAction;
  onAuthorized(): void;
  onCancel(): void;
}

export const INCOMPLETE_DEVICE_CODE_TEXT = "Please enter all 6 digits";
// The boxes exist at once, but the dialog is still rising into place.
export const FIRST_BOX_FOCUS_DELAY_MS = 150;

export function deviceAuthorizationTitle(action: DeviceAuthorizationAction): string {
  return action === "import" ? "Authorize Database Import" : "Authorize New Database";
}

// The text an answer leaves for the error line, or null when it succeeded.
async function failureOf(request: Promise<AuthResult>): Promise<string | null> {
  try {
    return (await request).error || null;
  } catch (reason) {
    return toBridgeError(reason).message || NETWORK_ERROR_TEXT;
  }
}

export function DeviceAuthorizationDialog({ email, action, onAuthorized, onCancel }: DeviceAuthorizationDialogProps): VNode {
  const [error, setError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  const [verifying, setVerifying] = useState(false);
  const countdown = useCountdown();
  const code = useCodeBoxes({
    onSubmit: (boxes) => void submit(boxes),
    // Whatever filled the last empty box, a whole code goes at once.
    submitsOn: (change) => isComplete(change.boxes),
  });
  const open = useRef(true);
  const verifyRunning = useRef(false);
  const sendRunning = useRef(false);

  const sendCode = async (resend: boolean) => {
    if (sendRunning.current) return;
    sendRunning.current = true;
    setSending(true);
    setError(null);
    const failure = await failureOf(auth.sendDeviceAuthCode(email));
    sendRunning.current = false;
    if (!open.current) return;
    setSending(false);
    if (failure) {
      setError(failure);
      return;
    }
    countdown.restart();
    if (resend) {
      code.clear();
      code.focusBox(0);
    }
  };

  useEffect(() => {
    void sendCode(false);
    const focusTimer = setTimeout(() => code.focusFirstBox(), FIRST_BOX_FOCUS_DELAY_MS);
    return () => {
      open.current = false;
      clearTimeout(focusTimer);
    };
  }, []);

  const submit = async (boxes: CodeBoxes) => {
    if (verifyRunning.current) return;
    if (!isComplete(boxes)) {
      setError(INCOMPLETE_DEVICE_CODE_TEXT);
      return;
    }
    verifyRunning.current = true;
    setVerifying(true);
    setError(null);
    const failure = await failureOf(auth.verifyDeviceAuthCode(email, codeOf(boxes)));
    verifyRunning.current = false;
    if (!open.current) return;
    setVerifying(false);
    if (failure) setError(failure);
    else onAuthorized();
  };

  const complete = isComplete(code.boxes);

  return (
    <Dialog labelledBy="device-auth-title" describedBy="device-auth-text" onClose={onCancel} class="device-auth-dialog">
      <span class="auth-icon-badge">
        <ShieldIcon size={22} />
      </span>
      <div class="dialog-heading">
        <h2 id="device-auth-title">{deviceAuthorizationTitle(action)}</h2>
        <p class="device-auth-subtitle">Security confirmation required</p>
      </div>
      <p class="device-auth-text" id="device-auth-text" data-testid="device-auth-text">
        We sent a 6-digit confirmation code to <strong>{email}</strong> to authorize database access on this device.
      </p>
      <form
        class="auth-form"
        onSubmit={(event) => {
          event.preventDefault();
          void submit(code.current());
        }}
      >
        <CodeBoxInputs control={code} label="Confirmation code" />
        {error && (
          <FormError>
            <AlertIcon />
            <span>{error}</span>
          </FormError>
        )}
        <div class="dialog-buttons">
          <button type="button" class="btn btn-secondary" onClick={onCancel}>
            Cancel
          </button>
          <button type="submit" class="btn btn-primary" disabled={verifying || !complete}>
            {verifying && <Spinner />}
            Confirm &amp; Proceed
          </button>
        </div>
        <div class="resend" aria-live="polite" data-testid="resend">
          {sending ? (
            "Sending code…"
          ) : countdown.running ? (
            resendCountdownText(countdown.seconds)
          ) : (
            <button type="button" class="link-button" onClick={() => void sendCode(true)}>
              Resend Code
            </button>
          )}
        </div>
      </form>
    </Dialog>
  );
}
