// The signed-in state, sign-in, registration and sign-out.
import { call, type Done, type NoArgs } from "./transport";

// The user record as the account server sent it; the screens read these.
export interface AuthUser {
  id?: string | number;
  name?: string;
  email?: string;
  avatar?: string;
  [field: string]: unknown;
}

// The Auth session's state as the core reports it ("auth.state" and the
// "auth.changed" event).
export interface AuthState {
  user: AuthUser | null;
  isAuthenticated: boolean;
  isLoading: boolean;
  mustChangePassword: boolean;
  isBiometricLocked: boolean;
  banned: boolean;
  supportEmail: string;
  biometricAvailable: boolean;
  // Whether a ledger is open; absent until the ledger reports it here.
  isDatabaseOpen?: boolean;
  // The last save before a sign-out runs; nothing can sign in meanwhile.
  signingOut?: boolean;
  // Nobody is signed in because the saved session ended: whom to ask to sign
  // in again.
  signInAgain?: SignInAgain | null;
  // False when no keyring keeps the session and keys across runs.
  keyringAvailable?: boolean;
}

export interface SignInAgain {
  // The name to fill into the sign-in form.
  username: string;
  name: string;
}

// How a sign-out ended. Not signed out: the last changes could not be saved
// (`error` says why) and the user is still signed in.
export interface SignOutResult {
  signedOut: boolean;
  error?: string;
}

// Every sign-in operation answers with a result; `error` is the text to show.
export interface AuthResult {
  error?: string;
}

export interface LoginResult extends AuthResult {
  mustChangePassword?: boolean;
}

export interface ConfirmRegisterResult extends AuthResult {
  user?: AuthUser;
}

export interface RegistrationResult extends AuthResult {
  // The terms check box is to be highlighted (the terms were not accepted).
  highlightTerms?: boolean;
}

export interface SetNewPasswordResult extends AuthResult {
  // Where to go once the password is set: "/" or "/setup".
  next?: string;
}

export interface UsernameAvailability {
  available: boolean;
  reason?: string;
}

export type UsernameStatusKind = "idle" | "tooShort" | "invalid" | "check";

export interface UsernameStatus {
  kind: UsernameStatusKind;
  // The name trimmed and lower-cased, as it would be checked.
  name: string;
  // The field's message for "tooShort" and "invalid"; empty otherwise.
  message: string;
}

export interface PasswordStrength {
  // Registration's three segments: level 0–3 with "", "Weak", "Good", "Strong".
  registration: { level: number; label: string };
  // Set New Password's four segments: level 0–4.
  newPasswordLevel: number;
}

export interface RegistrationForm {
  name: string;
  email: string;
  username: string;
  password: string;
  confirmPassword: string;
  termsAccepted: boolean;
  // The finished availability check of this very name, when there is one.
  availability?: UsernameAvailability;
}

export interface PlatformKinds {
  isDesktopHost: boolean;
  isPackagedApp: boolean;
  isDesktopApp: boolean;
  desktopPlatformName: string;
  appVersion: string;
  operatingSystem: string;
}

export interface NavigateRequest {
  path: string;
  replace: boolean;
}

export type AuthCommands = {
  "auth.state": { args: NoArgs; result: AuthState };
  "auth.login": { args: { email: string; password: string }; result: LoginResult };
  "auth.submitRegistration": { args: RegistrationForm; result: RegistrationResult };
  "auth.initiateRegister": {
    args: { name: string; email: string; username: string; password: string; termsVersion?: string };
    result: AuthResult;
  };
  "auth.confirmRegister": { args: { email: string; code: string }; result: ConfirmRegisterResult };
  "auth.resendVerificationCode": { args: { email: string }; result: AuthResult };
  "auth.checkUsername": { args: { name: string }; result: UsernameAvailability };
  "auth.usernameStatus": { args: { name: string }; result: UsernameStatus };
  "auth.passwordStrength": { args: { password: string }; result: PasswordStrength };
  "auth.setNewPassword": {
    args: { username: string; password: string; confirmPassword: string };
    result: SetNewPasswordResult;
  };
  "auth.requestAccountRecovery": { args: { email: string }; result: AuthResult };
  "auth.logout": { args: { discardUnsavedChanges?: boolean }; result: SignOutResult };
  "auth.signOutBanned": { args: { discardUnsavedChanges?: boolean }; result: SignOutResult };
  "auth.sendDeviceAuthCode": { args: { email: string }; result: AuthResult };
  "auth.verifyDeviceAuthCode": { args: { email: string; code: string }; result: AuthResult };
  "auth.unlockWithProfile": { args: { name: string; email: string; key?: string }; result: Done };
  "auth.setAvatar": { args: { avatar: string }; result: Done };
  "auth.clearMustChangePassword": { args: NoArgs; result: Done };
  "auth.unlockBiometric": { args: NoArgs; result: Done };
  "account.platform": { args: NoArgs; result: PlatformKinds };
};

// Events of the core about the signed-in state.
export const AUTH_CHANGED_EVENT = "auth.changed";
export const ACCOUNT_BANNED_EVENT = "account.banned";
export const NAVIGATE_EVENT = "app.navigate";

export type AuthEvents = {
  [AUTH_CHANGED_EVENT]: AuthState;
  [ACCOUNT_BANNED_EVENT]: Record<string, never>;
  [NAVIGATE_EVENT]: NavigateRequest;
};

export const auth = {
  state: () => call("auth.state"),
  // The sign-in form: the user name travels as `email`.
  login: (email: string, password: string) => call("auth.login", { email, password }),
  // The registration form's submit: the core checks the form in its order,
  // checks the name when the page has no finished check, then sends the code.
  submitRegistration: (form: RegistrationForm) => call("auth.submitRegistration", { ...form }),
  initiateRegister: (name: string, email: string, username: string, password: string, termsVersion?: string) =>
    call("auth.initiateRegister", { name, email, username, password, termsVersion }),
  confirmRegister: (email: string, code: string) => call("auth.confirmRegister", { email, code }),
  resendVerificationCode: (email: string) => call("auth.resendVerificationCode", { email }),
  checkUsername: (name: string) => call("auth.checkUsername", { name }),
  usernameStatus: (name: string) => call("auth.usernameStatus", { name }),
  passwordStrength: (password: string) => call("auth.passwordStrength", { password }),
  setNewPassword: (username: string, password: string, confirmPassword: string) =>
    call("auth.setNewPassword", { username, password, confirmPassword }),
  requestAccountRecovery: (email: string) => call("auth.requestAccountRecovery", { email }),
  // Saves the last changes, then signs out. `discardUnsavedChanges` signs out
  // even when that save fails.
  logout: (discardUnsavedChanges = false) => call("auth.logout", { discardUnsavedChanges }),
  // The banned notice's "Sign Out Now": the core signs out the same way and,
  // once signed out, sends the page to the sign-in screen.
  signOutBanned: (discardUnsavedChanges = false) =>
    call("auth.signOutBanned", { discardUnsavedChanges }),
  sendDeviceAuthCode: (email: string) => call("auth.sendDeviceAuthCode", { email }),
  verifyDeviceAuthCode: (email: string, code: string) =>
    call("auth.verifyDeviceAuthCode", { email, code }),
  unlockWithProfile: (name: string, email: string, key?: string) =>
    call("auth.unlockWithProfile", key === undefined ? { name, email } : { name, email, key }),
  setAvatar: (avatar: string) => call("auth.setAvatar", { avatar }),
  clearMustChangePassword: () => call("auth.clearMustChangePassword"),
  unlockBiometric: () => call("auth.unlockBiometric"),
};

export const account = {
  platform: () => call("account.platform"),
};

