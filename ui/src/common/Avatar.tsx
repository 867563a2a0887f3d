// The user's picture cut to a circle, or the first letter of the name.
import type { VNode } from "preact";
import type { AuthUser } from "../bridge";
import "./avatar.css";

export type AvatarSize = "small" | "medium" | "large";

// The letter shown when there is no picture: the name's first letter in upper
// case, or "U" without a name.
export function avatarInitial(name: string | undefined): string {
  const first = (name ?? "").trim().charAt(0);
  return first ? first.toUpperCase() : "U";
}

export function Avatar({ user, size = "small" }: { user: AuthUser | null; size?: AvatarSize }): VNode {
  const picture = typeof user?.avatar === "string" && user.avatar !== "" ? user.avatar : null;
  const name = typeof user?.name === "string" ? user.name : undefined;
  return picture ? (
    <img class={`avatar avatar-${size}`} src={picture} alt={name ?? "User"} data-testid="avatar" />
  ) : (
    <span class={`avatar avatar-${size} avatar-initial`} aria-hidden="true" data-testid="avatar">
      {avatarInitial(name)}
    </span>
  );
}
