// The route table. Every money route is shown inside the main layout; the
// screens take their places as they are built, until then the layout frames an
// empty content area.
import type { VNode } from "preact";
import { LoginScreen } from "../account/LoginScreen";
import { RegisterScreen } from "../account/RegisterScreen";
import { SetupScreen } from "../account/setup/SetupScreen";
import { CategoriesPage } from "../screens/categories/CategoriesPage";
import { AddTransactionPage } from "../screens/entry/AddTransactionPage";
import { GuestRoute, ProtectedRoute, SetupRoute } from "./guards";
import { EmptyContent, MainLayout } from "./layout/MainLayout";
import { ADD_ROUTE, LAYOUT_ROUTES } from "./layout/navigation";
import { ANY_OTHER_PATH, Redirect, type RouteDefinition } from "./router";
import { TransactionsScreen } from "../screens/transactions/TransactionsScreen";
import { WalletsScreen } from "../screens/wallets/WalletsScreen";
import { BudgetsScreen } from "../screens/budgets/BudgetsScreen";
import { GoalsScreen } from "../screens/goals/GoalsScreen";
import { DashboardScreen } from "../screens/dashboard/DashboardScreen";
import { PriceTrackerScreen } from "../screens/prices/PriceTrackerScreen";
import { SettingsScreen } from "../storage/settings/SettingsScreen";
import { AdvisorScreen } from "../coach/AdvisorScreen";
import { AdminLoginScreen } from "../admin/AdminLoginScreen";
import { AdminLayout } from "../admin/AdminLayout";
import { AdminDashboard } from "../admin/AdminDashboard";
import { AdminUsersScreen } from "../admin/users/AdminUsersScreen";
import { AdminSettingsScreen } from "../admin/settings/AdminSettingsScreen";
import { ConsoleRoute, ConsoleSignInRoute } from "../admin/ConsoleGuards";

function ToRoot(): VNode {
  return <Redirect to="/" />;
}

// The screens built so far, by path.
const SCREENS: Record<string, RouteDefinition["screen"]> = {
  "/transactions": TransactionsScreen,
  "/wallets": WalletsScreen,
  "/categories": CategoriesPage,
  "/prices": PriceTrackerScreen,
  "/budgets": BudgetsScreen,
  "/goals": GoalsScreen,
  "/settings": SettingsScreen,
  "/advisor": AdvisorScreen,
  [ADD_ROUTE]: AddTransactionPage,
};

export const appRoutes: RouteDefinition[] = [
  { path: "/login", guard: GuestRoute, screen: LoginScreen },
  { path: "/register", guard: GuestRoute, screen: RegisterScreen },
  { path: "/setup", guard: SetupRoute, screen: SetupScreen },
  {
    path: "/",
    guard: ProtectedRoute,
    screen: MainLayout,
    children: [
      { index: true, screen: DashboardScreen },
      ...LAYOUT_ROUTES.map((path) => ({ path, screen: SCREENS[path] ?? EmptyContent })),
    ],
  },
  // The administration console: its own sign-in, none of the user's guards.
  { path: "/admin/login", guard: ConsoleSignInRoute, screen: AdminLoginScreen },
  {
    path: "/admin",
    guard: ConsoleRoute,
    screen: AdminLayout,
    children: [
      { index: true, screen: AdminDashboard },
      { path: "users", screen: AdminUsersScreen },
      { path: "settings", screen: AdminSettingsScreen },
    ],
  },
  { path: ANY_OTHER_PATH, screen: ToRoot },
];
