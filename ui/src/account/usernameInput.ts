// The user-name field's own filter while typing: lower case, no white space.
export function normaliseUsernameInput(typed: string): string {
  return typed.replace(/\s+/g, "").toLowerCase();
}
