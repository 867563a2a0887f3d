// The page's one contract with the core: every command and event, one file
// per area, merged here. `call` and `on` (transport.ts) are typed by these
// maps, the page tests' fake bridge too, and a core test compares the core's
// registered names with the keys of Commands.
import type { AuthCommands, AuthEvents } from "./auth";
import type { CategoryCommands } from "./categories";
import type { EntryCommands } from "./entry";
import type { HostCommands } from "./host";
import type { MonthCommands, MonthEvents } from "./month";
import type { SetupCommands } from "./setup";
import type { StorageCommands } from "./storage";
import type { TransactionCommands } from "./transactions";
import type { RecurringCommands, StoreCommands, StoreEvents } from "./store";
import type { WalletCommands } from "./wallets";
import type { BudgetCommands } from "./budgets";
import type { GoalCommands } from "./goals";
import type { DashboardCommands } from "./dashboard";
import type { PriceCommands } from "./prices";
import type { ScanningCommands } from "./scanning";
import type { SettingsCommands } from "./settings";
import type { UpdateCommands, UpdateEvents } from "./updates";
import type { CoachCommands, CoachEvents } from "./coach";
import type { AdminCommands, AdminEvents } from "./admin";
import type { AdminSettingsCommands, AdminSettingsEvents } from "./adminSettings";

export type Commands = HostCommands &
  AuthCommands &
  SetupCommands &
  StorageCommands &
  MonthCommands &
  StoreCommands &
  RecurringCommands &
  WalletCommands &
  CategoryCommands &
  EntryCommands &
  TransactionCommands &
  BudgetCommands &
  GoalCommands &
  DashboardCommands &
  PriceCommands &
  ScanningCommands &
  SettingsCommands &
  UpdateCommands &
  CoachCommands &
  AdminCommands &
  AdminSettingsCommands;

export type Events = AuthEvents & MonthEvents & StoreEvents & UpdateEvents & CoachEvents & AdminEvents & AdminSettingsEvents;

export * from "./transport";
export * from "./host";
export * from "./auth";
export * from "./setup";
export * from "./storage";
export * from "./month";
export * from "./store";
export * from "./wallets";
export * from "./categories";
export * from "./entry";
export * from "./transactions";
export * from "./budgets";
export * from "./goals";
export * from "./dashboard";
export * from "./prices";
export { useCoreState } from "./useCoreState";
export * from "./scanning";
export * from "./uploads";
export * from "./settings";
export * from "./updates";
export * from "./coach";
export * from "./admin";
export * from "./adminSettings";
