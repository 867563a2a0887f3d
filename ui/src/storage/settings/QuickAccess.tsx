// "Quick Access": tiles leading to the other screens.
import type { VNode } from "preact";
import { useRouter } from "../../app/router";
import { NumberedListIcon, PieChartIcon, TagIcon, TargetIcon, TrendingUpIcon, WalletIcon } from "../../common/icons";

const TILES = [
  { label: "Wallets", to: "/wallets", icon: WalletIcon },
  { label: "Budgets", to: "/budgets", icon: PieChartIcon },
  { label: "Categories", to: "/categories", icon: TagIcon },
  { label: "Goals", to: "/goals", icon: TargetIcon },
  { label: "Transactions", to: "/transactions", icon: NumberedListIcon },
  { label: "Prices", to: "/prices", icon: TrendingUpIcon },
];

export function QuickAccess(): VNode {
  const { navigate } = useRouter();
  return (
    <section class="settings-section" aria-labelledby="quick-title" data-section="quick">
      <h2 id="quick-title" class="settings-section-title">
        Quick Access
      </h2>
      <div class="settings-tiles">
        {TILES.map(({ label, to, icon: Icon }) => (
          <button key={to} type="button" class="settings-tile" onClick={() => navigate(to)}>
            <Icon size={22} />
            <span>{label}</span>
          </button>
        ))}
      </div>
    </section>
  );
}
