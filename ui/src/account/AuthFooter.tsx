import type { VNode } from "preact";
import { useAuth } from "../app/auth";

export function SignInFooter(): VNode {
  const { navigate } = useAuth();
  return (
    <p class="auth-footer">
      Already have an account?
      <a
        class="link-button"
        href="#/login"
        onClick={(event) => {
          event.preventDefault();
          navigate("/login");
        }}
      >
        Sign in
      </a>
    </p>
  );
}
