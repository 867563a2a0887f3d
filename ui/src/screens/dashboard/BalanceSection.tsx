// The top card: the total balance, income · expense, the pending notice, the
// two ways into the transactions and the balance line.
import type { VNode } from "preact";
import { useRouter } from "../../app/router";
import type { Dashboard } from "../../bridge";
import { AlertIcon } from "../../common/icons";
import { DownMark, UpMark } from "../common/trendMarks";
import { ViewRefreshing } from "../common/ViewStatus";
import { BalanceLine } from "./BalanceLine";

export function BalanceSection({ figures, refreshing }: { figures: Dashboard; refreshing: boolean }): VNode {
  const { navigate } = useRouter();
  return (
    <section class="dashboard-card dashboard-balance" aria-labelledby="dashboard-total-label">
      <div class="view-heading">
        <span id="dashboard-total-label" class="dashboard-label">
          Total balance
        </span>
        {refreshing && <ViewRefreshing />}
      </div>
      <p class={`dashboard-total amount${figures.totalBelowZero ? " is-negative" : ""}`} data-figure="total">
        {figures.totalBalanceText}
      </p>
      <p class="dashboard-flows">
        <span class="dashboard-flow is-income" data-figure="income">
          <UpMark />
          {figures.incomeText}
        </span>
        <span class="dashboard-flow-separator"> · </span>
        <span class="dashboard-flow is-expense" data-figure="expense">
          <DownMark />
          {figures.expenseText}
        </span>
      </p>
      {figures.pendingNotice !== null && (
        <button type="button" class="dashboard-pending" onClick={() => navigate("/transactions")}>
          <AlertIcon size={16} />
          <span>{figures.pendingNotice}</span>
        </button>
      )}
      <div class="dashboard-actions">
        <button type="button" class="btn btn-primary" onClick={() => navigate("/add")}>
          Add transaction
        </button>
        <button type="button" class="btn btn-secondary" onClick={() => navigate("/transactions")}>
          View transactions
        </button>
      </div>
      <BalanceLine points={figures.balanceLine} />
    </section>
  );
}
