// The dashboard's own header: the product word, and the main places as links
// (wide) or the menu button that opens the navigation drawer (narrow).
import type { VNode } from "preact";
import { useLayout } from "../../app/layout/layoutContext";
import { MenuMark } from "../common/trendMarks";
import { RouteLink } from "./RouteLink";

const PLACES = [
  { label: "Transactions", to: "/transactions" },
  { label: "Wallets", to: "/wallets" },
  { label: "Budgets", to: "/budgets" },
  { label: "Goals", to: "/goals" },
  { label: "Settings", to: "/settings" },
];

export function DashboardHeader({ wide }: { wide: boolean }): VNode {
  const { openDrawer } = useLayout();
  return (
    <header class="dashboard-header">
      <RouteLink to="/" class="dashboard-brand">
        QUAVEL
      </RouteLink>
      <div class="dashboard-header-end">
        {wide && (
          <nav class="dashboard-places" aria-label="Main places">
            {PLACES.map((place) => (
              <RouteLink key={place.to} to={place.to} class="dashboard-place">
                {place.label}
              </RouteLink>
            ))}
          </nav>
        )}
        {/* The Money Coach button takes its place here, before the menu button. */}
        {!wide && (
          <button type="button" class="dashboard-menu" aria-label="Open menu" onClick={openDrawer}>
            <MenuMark />
          </button>
        )}
      </div>
    </header>
  );
}
