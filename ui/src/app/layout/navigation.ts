// Where the layout's navigation leads, and which place counts as current.
import type { VNode } from "preact";
import {
  DotsIcon,
  HomeIcon,
  NumberedListIcon,
  PieChartIcon,
  RobotIcon,
  TagIcon,
  TargetIcon,
  TrendingUpIcon,
  WalletIcon,
} from "../../common/icons";

export interface NavEntry {
  label: string;
  to: string;
  icon: (props: { size?: number }) => VNode;
}

// The sidebar's and the drawer's entries, in this order.
export const NAV_ENTRIES: NavEntry[] = [
  { label: "Dashboard", to: "/", icon: HomeIcon },
  { label: "Transactions", to: "/transactions", icon: NumberedListIcon },
  { label: "Wallets", to: "/wallets", icon: WalletIcon },
  { label: "Budgets", to: "/budgets", icon: PieChartIcon },
  { label: "Goals", to: "/goals", icon: TargetIcon },
  { label: "Categories", to: "/categories", icon: TagIcon },
  { label: "Price Tracker", to: "/prices", icon: TrendingUpIcon },
  { label: "Money Coach", to: "/advisor", icon: RobotIcon },
  { label: "Settings", to: "/settings", icon: DotsIcon },
];

// The bottom bar's places either side of the raised plus button.
export const BOTTOM_START: NavEntry[] = [
  { label: "Home", to: "/", icon: HomeIcon },
  { label: "Transact", to: "/transactions", icon: NumberedListIcon },
];
export const BOTTOM_END: NavEntry[] = [
  { label: "Budgets", to: "/budgets", icon: PieChartIcon },
  { label: "More", to: "/settings", icon: DotsIcon },
];

export const ADD_ROUTE = "/add";

// The money routes the layout frames, besides "/" itself.
export const LAYOUT_ROUTES = [
  "/transactions",
  "/budgets",
  ADD_ROUTE,
  "/categories",
  "/goals",
  "/wallets",
  "/settings",
  "/prices",
  "/advisor",
];

// "/" is current only on exactly "/"; any other entry also on its sub-paths.
export function isCurrentRoute(path: string, to: string): boolean {
  if (to === "/") return path === "/";
  return path === to || path.startsWith(`${to}/`);
}

// The entry screen fills the narrow window on its own.
export function showsBottomBar(path: string): boolean {
  return path !== ADD_ROUTE;
}
