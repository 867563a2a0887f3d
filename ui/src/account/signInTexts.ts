// The ban text of the sign-in screens, ended by the support address.
export const BANNED_TEXT_LEAD = "Your account was banned by administrator. If this is an error, please contact";

export function bannedText(supportEmail: string): string {
  return `${BANNED_TEXT_LEAD} ${supportEmail}.`;
}
