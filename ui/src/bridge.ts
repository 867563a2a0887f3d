// Typed client of the desktop host's bridge. The host defines `window.quavel`
// before the page's own scripts run; every command of the core is reached
// through `call`, and the core's events through `on`.

export interface QuavelBridge {
  call(name: string, args?: object): Promise<unknown>;
  on(event: string, handler: (payload: unknown) => void): () => void;
}

declare global {
  interface Window {
    quavel?: QuavelBridge;
  }
}

// A rejected call. `name` is the error kind the core chose (for example
// "ArgumentError"); `message` is the text to show the user.
export class BridgeError extends Error {
  constructor(name: string, message: string) {
    super(message);
    this.name = name;
  }
}

export const BRIDGE_UNAVAILABLE = "BridgeUnavailableError";

function bridge(): QuavelBridge | undefined {
  return typeof window === "undefined" ? undefined : window.quavel;
}

// True when the page runs inside the desktop host, recognised by the bridge
// object the host injects.
export function isDesktopHost(): boolean {
  const candidate = bridge();
  return candidate != null && typeof candidate.call === "function";
}

// Whatever a rejection carries, the caller gets a BridgeError with a kind and
// a message it can show.
export function toBridgeError(reason: unknown): BridgeError {
  if (reason instanceof BridgeError) return reason;
  if (reason != null && typeof reason === "object") {
    const { name, message } = reason as { name?: unknown; message?: unknown };
    const kind = typeof name === "string" && name !== "" ? name : "Error";
    return new BridgeError(kind, typeof message === "string" ? message : String(message ?? ""));
  }
  return new BridgeError("Error", reason === undefined ? "" : String(reason));
}

// Calls one command of the core. Rejects with a BridgeError.
export async function call<T>(name: string, args?: object): Promise<T> {
  const target = bridge();
  if (!target || typeof target.call !== "function") {
    throw new BridgeError(BRIDGE_UNAVAILABLE, "The desktop host is not available.");
  }
  try {
    return (await target.call(name, args ?? {})) as T;
  } catch (reason) {
    throw toBridgeError(reason);
  }
}

// Listens to one event of the core; returns the function that stops listening.
// Outside the desktop host there are no events, and stopping is a no-op.
export function on<T>(event: string, handler: (payload: T) => void): () => void {
  const target = bridge();
  if (!target || typeof target.on !== "function") return () => {};
  return target.on(event, handler as (payload: unknown) => void);
}

// The host's own services.
export const host = {
  // Hands an outside address (http, https, mailto, tel) to the system's
  // default handler; other schemes are refused by the host.
  openUrl: (url: string) => call<void>("host.openUrl", { url }),
  // Reports that the first screen has been painted.
  pageReady: () => call<void>("host.pageReady"),
  // The route the page shows (path and query), so the core knows whether the
  // sign-in screen is already up when a request comes back 401.
  routeChanged: (path: string) => call<Record<string, never>>("host.routeChanged", { path }),
  // The window became visible again: the core checks the session at once.
  windowVisible: () => call<Record<string, never>>("host.windowVisible"),
};

// ---- The signed-in state --------------------------------------------------

// The user record as the account server sent it; the screens read these.
export interface AuthUser {
  id?: string | number;
  name?: string;
  email?: string;
  avatar?: string;
  [field: string]: unknown;
}

// The Auth session's state as the core reports it ("auth.state" and the
// "auth:changed" event).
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

type Empty = Record<string, never>;

export const auth = {
  state: () => call<AuthState>("auth.state"),
  // The sign-in form: the user name travels as `email`.
  login: (email: string, password: string) => call<LoginResult>("auth.login", { email, password }),
  // The registration form's submit: the core checks the form in its order,
  // checks the name when the page has no finished check, then sends the code.
  submitRegistration: (form: RegistrationForm) => call<RegistrationResult>("auth.submitRegistration", { ...form }),
  initiateRegister: (name: string, email: string, username: string, password: string, termsVersion?: string) =>
    call<AuthResult>("auth.initiateRegister", { name, email, username, password, termsVersion }),
  confirmRegister: (email: string, code: string) => call<ConfirmRegisterResult>("auth.confirmRegister", { email, code }),
  resendVerificationCode: (email: string) => call<AuthResult>("auth.resendVerificationCode", { email }),
  checkUsername: (name: string) => call<UsernameAvailability>("auth.checkUsername", { name }),
  usernameStatus: (name: string) => call<UsernameStatus>("auth.usernameStatus", { name }),
  passwordStrength: (password: string) => call<PasswordStrength>("auth.passwordStrength", { password }),
  setNewPassword: (username: string, password: string, confirmPassword: string) =>
    call<SetNewPasswordResult>("auth.setNewPassword", { username, password, confirmPassword }),
  requestAccountRecovery: (email: string) => call<AuthResult>("auth.requestAccountRecovery", { email }),
  logout: () => call<Empty>("auth.logout"),
  // The banned notice's "Sign Out Now": the core signs out and sends the page
  // to the sign-in screen.
  signOutBanned: () => call<Empty>("auth.signOutBanned"),
  sendDeviceAuthCode: (email: string) => call<AuthResult>("auth.sendDeviceAuthCode", { email }),
  verifyDeviceAuthCode: (email: string, code: string) =>
    call<AuthResult>("auth.verifyDeviceAuthCode", { email, code }),
  unlockWithProfile: (name: string, email: string, key?: string) =>
    call<Empty>("auth.unlockWithProfile", key === undefined ? { name, email } : { name, email, key }),
  setAvatar: (avatar: string) => call<Empty>("auth.setAvatar", { avatar }),
  clearMustChangePassword: () => call<Empty>("auth.clearMustChangePassword"),
  unlockBiometric: () => call<Empty>("auth.unlockBiometric"),
};

export const account = {
  platform: () => call<PlatformKinds>("account.platform"),
};

// Events of the core.
export const AUTH_CHANGED_EVENT = "auth:changed";
export const ACCOUNT_BANNED_EVENT = "quavel:account-banned";
export const NAVIGATE_EVENT = "navigate";

export interface NavigateRequest {
  path: string;
  replace: boolean;
}

// ---- The Active month -----------------------------------------------------

export type YearChoice = number | "all";

export interface MonthEntry {
  year: YearChoice;
  month: number | "all";
  label: string;
  key: string;
}

// The program-wide month and year the transactions and budgets screens show
// ("month.state" and the "month.changed" event). `activeIdx` 0 is "All Months".
export interface ActiveMonthState {
  selectedYear: YearChoice;
  MONTHS: MonthEntry[];
  activeIdx: number;
  activeMonth: MonthEntry;
}

// Every operation answers the new state; the core also announces it.
export const month = {
  state: () => call<ActiveMonthState>("month.state"),
  goToMonth: (index: number) => call<ActiveMonthState>("month.goToMonth", { index }),
  setSelectedYear: (year: YearChoice) => call<ActiveMonthState>("month.setSelectedYear", { year }),
  prevYear: () => call<ActiveMonthState>("month.prevYear"),
  nextYear: () => call<ActiveMonthState>("month.nextYear"),
  goToYearMonth: (year: YearChoice, monthOfYear: number | "all") =>
    call<ActiveMonthState>("month.goToYearMonth", { year, month: monthOfYear }),
};

export const MONTH_CHANGED_EVENT = "month.changed";

// ---- Where the ledger is stored ---------------------------------------------

export interface StorageLocation {
  providerId: string;
  label: string;
  path: string;
  fileName: string;
}

// "storage.getLocation": the place in use, the place saved for this user, and
// whether the open ledger holds changes not yet stored.
export interface StorageState {
  location: StorageLocation | null;
  savedLocation: StorageLocation | null;
  lastModified: number | null;
  dirty: boolean;
  cloudInviteDismissed: boolean;
}

export type EnableCloudOutcome =
  // A cloud copy exists: ask before replacing it (nothing was uploaded).
  | { kind: "confirmReplace"; lastModified: number | null }
  | { kind: "enabled"; message: string };

export const storage = {
  getLocation: () => call<StorageState>("storage.getLocation"),
  flush: () => call<{ dirty: boolean }>("storage.flush"),
  enableCloudSync: (confirmedReplacement = false) =>
    call<EnableCloudOutcome>("storage.enableCloudSync", { confirmedReplacement }),
  switchToLocalFile: () => call<StorageState & { message: string }>("storage.switchToLocalFile"),
  disconnectCloud: () => call<Empty>("storage.disconnectCloud"),
  dismissCloudInvite: () => call<Empty>("storage.dismissCloudInvite"),
};

// ---- Ledger setup -----------------------------------------------------------

// What the account server says about the account's cloud copy.
export interface CloudStatus {
  configured: boolean;
  dbInitialized: boolean;
  hasCloudDatabase: boolean;
  size: number | null;
  lastModified: number | null; // ms since 1970
  etag: string | null;
}

// How an attempt to open an existing ledger ended. "opened": the ledger is
// open and the user is signed into it; the page goes to "/".
export type OpenOutcome =
  | { kind: "opened" }
  | { kind: "reconnect"; name: string }
  | { kind: "passphrase" }
  | { kind: "error"; message: string };

export type CloudConnectOutcome = { kind: "opened" } | { kind: "passphrase" } | { kind: "error"; message: string };

export type ImportFileOutcome = { kind: "opened" } | { kind: "cancelled" } | { kind: "error"; message: string };

export interface LegacyImportCounts {
  wallets: number;
  categories: number;
  transactions: number;
  budgets: number;
  objectives: number;
  associated_titles: number;
  receipt_items: number;
}

export const setup = {
  // The start-up restore (saved place, then the cloud copy).
  bootRestore: () => call<{ restored: boolean }>("setup.bootRestore"),
  // The silent restore of the account's cloud copy.
  autoRestoreCloud: () => call<{ restored: boolean }>("setup.autoRestoreCloud"),
  cloudStatus: () => call<CloudStatus>("setup.cloudStatus"),
  openSaved: () => call<OpenOutcome>("setup.openSaved"),
  openFile: () => call<OpenOutcome>("setup.openFile"),
  reconnectSaved: () => call<OpenOutcome>("setup.reconnectSaved"),
  unlockWithPassphrase: (passphrase: string) => call<OpenOutcome>("setup.unlockWithPassphrase", { passphrase }),
  createLocal: (name: string, email: string) => call<Empty>("setup.createLocal", { name, email }),
  importLegacy: (name: string) => call<{ counts: LegacyImportCounts }>("setup.importLegacy", { name }),
  importFile: () => call<ImportFileOutcome>("setup.importFile"),
  // `passphrase`: null while the passphrase field is not shown.
  cloudConnect: (passphrase: string | null) => call<CloudConnectOutcome>("setup.cloudConnect", { passphrase }),
  createCloud: (name: string) => call<Empty>("setup.createCloud", { name }),
  quickCreateCloud: () => call<Empty>("setup.quickCreateCloud"),
};
