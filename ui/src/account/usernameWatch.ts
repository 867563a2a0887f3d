// The live status of the registration form's user-name field. The core
// classifies the name; the page waits 350 ms without further typing before it
// asks the server, and a later keystroke cancels a pending check and makes
// every answer still on its way stale.
import type { UsernameAvailability, UsernameStatus } from "../bridge";

export const USERNAME_CHECK_DELAY_MS = 350;

export const CHECKING_TEXT = "Checking availability…";
export const AVAILABLE_TEXT = "Username is available";
export const TAKEN_TEXT = "Username is already taken";

export type UsernameViewKind = "idle" | "tooShort" | "invalid" | "checking" | "available" | "taken";

export interface UsernameView {
  kind: UsernameViewKind;
  // The name as checked (trimmed, lower-cased).
  name: string;
  message: string;
  // The finished check of `name`, for the submit to reuse.
  availability?: UsernameAvailability;
}

export const IDLE_USERNAME: UsernameView = { kind: "idle", name: "", message: "" };

export interface UsernameWatchDeps {
  status: (typed: string) => Promise<UsernameStatus>;
  check: (name: string) => Promise<UsernameAvailability>;
  onView: (view: UsernameView) => void;
  delayMs?: number;
}

export function availabilityView(name: string, availability: UsernameAvailability): UsernameView {
  return availability.available
    ? { kind: "available", name, message: AVAILABLE_TEXT, availability }
    : { kind: "taken", name, message: availability.reason || TAKEN_TEXT, availability };
}

export interface UsernameWatch {
  update(typed: string): void;
  dispose(): void;
}

export function createUsernameWatch({
  status,
  check,
  onView,
  delayMs = USERNAME_CHECK_DELAY_MS,
}: UsernameWatchDeps): UsernameWatch {
  let generation = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const cancelPending = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
  };

  return {
    update(typed) {
      cancelPending();
      const mine = ++generation;
      const current = () => mine === generation;
      status(typed).then(
        (result) => {
          if (!current()) return;
          if (result.kind !== "check") {
            onView({ kind: result.kind, name: result.name, message: result.message });
            return;
          }
          onView({ kind: "checking", name: result.name, message: CHECKING_TEXT });
          timer = setTimeout(() => {
            timer = undefined;
            check(result.name).then(
              (availability) => {
                if (current()) onView(availabilityView(result.name, availability));
              },
              // A check that cannot run counts as available; the server
              // checks again at registration.
              () => {
                if (current()) onView(availabilityView(result.name, { available: true }));
              },
            );
          }, delayMs);
        },
        () => {
          if (current()) onView({ ...IDLE_USERNAME, name: typed });
        },
      );
    },
    dispose() {
      cancelPending();
      generation++;
    },
  };
}
