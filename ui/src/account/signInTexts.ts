// Texts of the sign-in screens: the ban text, ended by the support address, and
// the notice of a session that ended.
export const BANNED_TEXT_LEAD = "Your account was banned by administrator. If this is an error, please contact";

export function bannedText(supportEmail: string): string {
  return `${BANNED_TEXT_LEAD} ${supportEmail}.`;
}

// Shown when the saved session ended (not kept, or refused by the server).
export const SESSION_ENDED_TEXT = "Your session has ended. Sign in again to continue.";
