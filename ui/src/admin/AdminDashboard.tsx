// The console's first screen: the platform's figures from the server.
import type { VNode } from "preact";
import { useEffect, useState } from "preact/hooks";
import { admin, toBridgeError, type StatsResult } from "../bridge";
import { NumberedListIcon, UsersIcon } from "../common/icons";

const FAILED_TEXT = "Failed to load stats";

function FigureCard({ label, value, icon }: { label: string; value: number; icon: VNode }): VNode {
  return (
    <div class="admin-figure card" data-testid="admin-figure">
      <span class="admin-figure-icon">{icon}</span>
      <span class="admin-figure-label">{label}</span>
      <span class="admin-figure-value amount">{value.toLocaleString()}</span>
    </div>
  );
}

export function AdminDashboard(): VNode {
  const [result, setResult] = useState<StatsResult | null>(null);

  useEffect(() => {
    let live = true;
    admin.stats().then(
      (next) => live && setResult(next),
      (reason) => {
        console.error("[Admin] Stats failed:", toBridgeError(reason).message);
        if (live) setResult({ stats: null, error: FAILED_TEXT });
      },
    );
    return () => {
      live = false;
    };
  }, []);

  if (result && !result.stats) return <p class="admin-failure">{result.error ?? FAILED_TEXT}</p>;
  return (
    <section class="admin-screen" aria-labelledby="admin-dashboard-title">
      <header class="admin-header">
        <h1 id="admin-dashboard-title" class="admin-title">
          Dashboard
        </h1>
        <p class="admin-subtitle">Overview of your Quavel platform</p>
      </header>
      <div class="admin-figures">
        {result?.stats ? (
          <>
            <FigureCard label="Total Users" value={result.stats.totalUsers} icon={<UsersIcon size={20} />} />
            <FigureCard
              label="Transactions"
              value={result.stats.totalTransactions}
              icon={<NumberedListIcon size={20} />}
            />
          </>
        ) : (
          [0, 1].map((i) => <div key={i} class="admin-figure admin-figure-placeholder card" aria-hidden="true" />)
        )}
      </div>
    </section>
  );
}
