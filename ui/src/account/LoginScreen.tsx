// The sign-in route: the sign-in form, or Set New Password when the account
// signed in with a temporary password.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import { useAuth } from "../app/auth";
import type { RouteProps } from "../app/router";
import { AuthFrame } from "./AuthFrame";
import { SetNewPassword } from "./SetNewPassword";
import { SignInForm } from "./SignInForm";

export function LoginScreen({ location }: RouteProps): VNode {
  const { state } = useAuth();
  // Kept here so Set New Password can save the name that was signed in with.
  // A session that ended fills in whom it belonged to.
  const [username, setUsername] = useState(state.signInAgain?.username ?? "");
  const mustChange = state.isAuthenticated && state.mustChangePassword;

  return (
    <AuthFrame>
      {mustChange ? (
        <SetNewPassword username={username || String(state.user?.username ?? "")} />
      ) : (
        <SignInForm username={username} onUsername={setUsername} banned={location.query.banned === "true"} />
      )}
    </AuthFrame>
  );
}
