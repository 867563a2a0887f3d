// Asked when a sign-out stopped because the last changes could not be saved:
// stay signed in (the changes stay on this device, unsaved) or sign out and
// lose them.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import { useAuth } from "../app/auth";
import { Dialog } from "../common/Dialog";
import { Spinner } from "../common/fields";
import { AlertIcon } from "../common/icons";
import "./auth.css";
import "./sessionNotices.css";

export const SIGN_OUT_PROBLEM_TITLE = "Your latest changes are not saved";
export const SIGN_OUT_PROBLEM_CHOICE =
  "Stay signed in and try again later, or sign out now and lose the changes made since the last save.";

export function SignOutProblemDialog(): VNode | null {
  const { signOutProblem, signOut, dismissSignOutProblem } = useAuth();
  const [leaving, setLeaving] = useState(false);
  if (!signOutProblem) return null;

  const signOutAnyway = async () => {
    setLeaving(true);
    await signOut(signOutProblem.kind, true);
    setLeaving(false);
  };

  return (
    <Dialog
      labelledBy="sign-out-problem-title"
      describedBy="sign-out-problem-text"
      role="alertdialog"
      class="sign-out-problem"
    >
      <div class="sign-out-problem-body" data-testid="sign-out-problem">
        <AlertIcon size={22} />
        <div>
          <h2 id="sign-out-problem-title">{SIGN_OUT_PROBLEM_TITLE}</h2>
          <div id="sign-out-problem-text">
            {signOutProblem.reason && <p class="sign-out-reason">{signOutProblem.reason}</p>}
            <p>{SIGN_OUT_PROBLEM_CHOICE}</p>
          </div>
        </div>
      </div>
      <div class="dialog-buttons">
        <button type="button" class="btn btn-secondary" data-autofocus disabled={leaving} onClick={dismissSignOutProblem}>
          Stay signed in
        </button>
        <button type="button" class="btn btn-danger" disabled={leaving} onClick={() => void signOutAnyway()}>
          {leaving && <Spinner />}
          Sign out anyway
        </button>
      </div>
    </Dialog>
  );
}
