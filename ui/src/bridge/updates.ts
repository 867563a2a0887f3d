// The desktop update check. The core's detector asks the account server 2 s
// after start and every 4 hours, and raises "updates.changed" when the
// notice to show changes; the settings screen's "Check Updates" asks once.
import { call, type NoArgs } from "./transport";

// The notice of a newer release. `platformName` is the notice's platform line
// ("Linux" here), `size` the installer's display size when the release names
// one for this platform, `downloadUrl` what "Download Update" opens.
export interface UpdateNotice {
  version: string; // as published, e.g. "1.0.6" or "v1.0.6"
  currentVersion: string; // the running version, e.g. "1.0.4"
  platformName: string;
  size: string | null;
  downloadUrl: string;
}

// "updates.state" and the "updates.changed" event: the notice to show now,
// none while nothing newer is known or after the user dismissed it on this
// page.
export interface UpdateState {
  notice: UpdateNotice | null;
}

// "updates.check" (settings): `failed` set when the check could not be made;
// `message` is the result line ("New version v1.0.6 is available!", "You are
// running the latest version of Quavel." or the failure text).
export interface UpdateCheckResult {
  newer: boolean;
  failed: boolean;
  version: string | null;
  message: string;
  downloadUrl: string | null;
}

export const UPDATES_CHANGED_EVENT = "updates.changed";

export type UpdateEvents = {
  [UPDATES_CHANGED_EVENT]: UpdateState;
};

export type UpdateCommands = {
  "updates.state": { args: NoArgs; result: UpdateState };
  // "Later" or the close control: hidden on this page whatever later checks
  // find; this version is not offered again until the program restarts.
  "updates.dismiss": { args: NoArgs; result: UpdateState };
  "updates.check": { args: NoArgs; result: UpdateCheckResult };
};

export const updates = {
  state: () => call("updates.state"),
  dismiss: () => call("updates.dismiss"),
  check: () => call("updates.check"),
};
