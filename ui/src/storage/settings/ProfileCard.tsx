// The profile card: the avatar as the button that picks a new picture, the
// user's name and e-mail. The core shrinks and stores the picture; the new
// avatar arrives with the signed-in state.
import type { VNode } from "preact";
import { useState } from "preact/hooks";
import { settings, type AuthUser } from "../../bridge";
import { Avatar } from "../../common/Avatar";
import { ErrorLine, failureText } from "./SettingsParts";

export function displayName(user: AuthUser | null): string {
  return typeof user?.name === "string" && user.name.trim() !== "" ? user.name : "User";
}

export function ProfileCard({ user }: { user: AuthUser | null }): VNode {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const choose = () => {
    setBusy(true);
    setError(null);
    settings
      .chooseAvatar()
      .catch((reason) => setError(failureText(reason, "Could not read the picture.")))
      .finally(() => setBusy(false));
  };

  return (
    <div class="settings-profile" data-testid="profile-card">
      <div class="settings-profile-main">
        <button
          type="button"
          class="settings-avatar-button"
          aria-label="Change avatar"
          title="Change avatar"
          disabled={busy}
          onClick={choose}
        >
          <Avatar user={user} size="large" />
        </button>
        <div class="settings-profile-text">
          <span class="settings-profile-name">{displayName(user)}</span>
          {typeof user?.email === "string" && user.email !== "" && (
            <span class="settings-profile-email">{user.email}</span>
          )}
        </div>
      </div>
      <p class="settings-profile-hint">Tap photo to change avatar</p>
      <ErrorLine text={error} />
    </div>
  );
}
