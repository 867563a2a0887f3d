// The administration console. The core keeps the administrator's token (in
// the Protected credential store, apart from the user's sign-in), makes every
// call to the server's console API and keeps the loaded accounts; the search,
// the rows' texts and the notices come from it. The page only draws.
import { call, type NoArgs } from "./transport";
import type { Confirmation } from "./wallets";

// "admin.changed" and "admin.state": signed in to the console, and whether
// the stored token is still being read at start (show nothing meanwhile).
export interface AdminState {
  isAdmin: boolean;
  isLoading: boolean;
}

export interface PlatformStats {
  totalUsers: number;
  totalTransactions: number;
}

// The dashboard figures, or "Failed to load stats".
export interface StatsResult {
  stats: PlatformStats | null;
  error: string | null;
}

// One account as the users screen shows it.
export interface AdminUserRow {
  id: string;
  name: string; // the name, "@username" without one, or "Unnamed User"
  tag: string | null; // "@username"
  email: string;
  status: string; // "active" when the server gives none
  banned: boolean;
  createdAt: number | null; // ms since the epoch; the page shows "—" without one
}

// The loaded accounts matching a search, with "{n} total accounts" (n counts
// every loaded account).
export interface UsersView {
  rows: AdminUserRow[];
  countText: string;
}

// An operation on one account: the notice to show, or the error text.
export interface UserActionResult {
  notice: string | null;
  error: string | null;
}

export interface UserChangeResult extends UserActionResult {
  view: UsersView;
}

export const ADMIN_CHANGED_EVENT = "admin.changed";

export type AdminEvents = {
  [ADMIN_CHANGED_EVENT]: AdminState;
};

export type AdminCommands = {
  "admin.state": { args: NoArgs; result: AdminState };
  // `error` is null once signed in; otherwise the text for the error box.
  "admin.login": { args: { email: string; password: string }; result: { error: string | null } };
  "admin.logout": { args: NoArgs; result: AdminState };
  "admin.stats": { args: NoArgs; result: StatsResult };
  // Loads the accounts from the server (a failure leaves none).
  "admin.loadUsers": { args: { search: string }; result: UsersView };
  // The loaded accounts for another search.
  "admin.users": { args: { search: string }; result: UsersView };
  "admin.setBanned": { args: { id: string; banned: boolean; search: string }; result: UserChangeResult };
  // Fewer than 8 characters: "Min 8 characters", nothing sent.
  "admin.resetPassword": { args: { id: string; newPassword: string }; result: UserActionResult };
  // "Delete {name}? This cannot be undone." for the confirm dialog.
  "admin.deleteConfirmation": { args: { id: string }; result: Confirmation };
  "admin.deleteUser": { args: { id: string; search: string }; result: UserChangeResult };
};

export const admin = {
  state: () => call("admin.state", {}),
  login: (email: string, password: string) => call("admin.login", { email, password }),
  logout: () => call("admin.logout", {}),
  stats: () => call("admin.stats", {}),
  loadUsers: (search: string) => call("admin.loadUsers", { search }),
  users: (search: string) => call("admin.users", { search }),
  setBanned: (id: string, banned: boolean, search: string) => call("admin.setBanned", { id, banned, search }),
  resetPassword: (id: string, newPassword: string) => call("admin.resetPassword", { id, newPassword }),
  deleteConfirmation: (id: string) => call("admin.deleteConfirmation", { id }),
  deleteUser: (id: string, search: string) => call("admin.deleteUser", { id, search }),
};
