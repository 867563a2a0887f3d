// The dashboard's "Wallets" cards and "Budgets" progress lines, each section
// drawn only when the core lists something in it.
import type { VNode } from "preact";
import { useRouter } from "../../app/router";
import type { DashboardBudget, DashboardWallet } from "../../bridge";
import { WalletIcon } from "../../common/icons";
import { RouteLink } from "./RouteLink";

function SectionHead({ id, title, link, to }: { id: string; title: string; link: string; to: string }): VNode {
  return (
    <div class="dashboard-section-head">
      <h2 id={id} class="dashboard-heading">
        {title}
      </h2>
      <RouteLink to={to} class="link-button dashboard-section-link">
        {link}
      </RouteLink>
    </div>
  );
}

export function WalletsSection({ wallets }: { wallets: DashboardWallet[] }): VNode {
  const { navigate } = useRouter();
  return (
    <section class="dashboard-section" aria-labelledby="dashboard-wallets-title">
      <SectionHead id="dashboard-wallets-title" title="Wallets" link="Manage" to="/wallets" />
      <div class="dashboard-wallets">
        {wallets.map((wallet) => (
          <button
            key={wallet.id}
            type="button"
            class="dashboard-card dashboard-wallet"
            data-wallet-id={wallet.id}
            onClick={() => navigate(wallet.route)}
          >
            <span class="dashboard-wallet-icon" aria-hidden="true">
              {wallet.iconIsEmoji ? wallet.icon : <WalletIcon size={20} />}
            </span>
            <span class="dashboard-wallet-name">{wallet.name}</span>
            <span class="dashboard-label">Balance</span>
            <span class={`dashboard-wallet-balance amount${wallet.belowZero ? " is-negative" : ""}`}>
              {wallet.balanceText}
            </span>
          </button>
        ))}
      </div>
    </section>
  );
}

export function BudgetsSection({ budgets }: { budgets: DashboardBudget[] }): VNode {
  return (
    <section class="dashboard-section" aria-labelledby="dashboard-budgets-title">
      <SectionHead id="dashboard-budgets-title" title="Budgets" link="See all" to="/budgets" />
      <div class="dashboard-card dashboard-budgets">
        {budgets.map((budget) => (
          <div key={budget.id} class="dashboard-budget" data-budget-id={budget.id}>
            <div class="dashboard-budget-line">
              <span class="dashboard-budget-name">{budget.name}</span>
              <span class="dashboard-budget-spent amount">{budget.spentText}</span>
            </div>
            <div
              class="dashboard-budget-track"
              role="progressbar"
              aria-label={budget.name}
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={budget.percent}
            >
              <span
                class={`dashboard-budget-fill${budget.over ? " is-over" : ""}`}
                style={{ width: `${budget.percent}%` }}
              />
            </div>
          </div>
        ))}
      </div>
    </section>
  );
}
