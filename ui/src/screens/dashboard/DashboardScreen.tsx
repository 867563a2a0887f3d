// The dashboard, the home screen: every figure comes from one core answer over
// the screen's own store view, asked again whenever that view moves on.
import type { VNode } from "preact";
import { createPortal } from "preact/compat";
import { useCallback, useEffect } from "preact/hooks";
import { useLayoutRefresh } from "../../app/layout/layoutContext";
import { useRouter } from "../../app/router";
import { dashboard, host, isDesktopHost, toBridgeError, type Dashboard } from "../../bridge";
import { PlusIcon } from "../../common/icons";
import { useStoreView } from "../common/useStoreView";
import { useViewFigures } from "../common/useViewFigures";
import { FloatingCoach } from "../../coach/FloatingCoach";
import { ViewError, ViewLoading } from "../common/ViewStatus";
import { useWideLayout } from "../transactions/useWideLayout";
import { BalanceSection } from "./BalanceSection";
import { DashboardHeader } from "./DashboardHeader";
import { BudgetsSection, WalletsSection } from "./DashboardLists";
import { MonthsOverview } from "./MonthsOverview";
import "../charts/charts.css";
import "./dashboard.css";

export const DRAWN_MARK = "quavel:dashboard-drawn";

function logFailure(what: string) {
  return (reason: unknown) => console.error(`[dashboard] ${what}:`, toBridgeError(reason).message);
}

export function DashboardScreen(): VNode {
  const { viewId, revision, loading, error, reload } = useStoreView();
  const { navigate } = useRouter();
  const wide = useWideLayout();

  useLayoutRefresh(useCallback(() => reload().catch(logFailure("Could not read the ledger again")), [reload]));

  const { figures, readError } = useViewFigures<Dashboard>(
    viewId,
    revision,
    (id) => dashboard.figures(id),
    logFailure("Could not read the figures"),
  );

  // The first figures drawn in this page's life are marked, so that the time
  // from the program's start to a usable home screen can be measured.
  useEffect(() => {
    if (!figures || performance.getEntriesByName(DRAWN_MARK).length > 0) return;
    performance.mark(DRAWN_MARK);
    if (isDesktopHost()) void host.dashboardDrawn().catch(() => undefined);
  }, [figures]);

  const failure = error ?? (figures ? null : readError);
  return (
    <section class={`dashboard${wide ? " is-wide" : ""}`} aria-label="Dashboard">
      <DashboardHeader wide={wide} />
      {failure !== null ? (
        <ViewError what="Could not load the dashboard." message={failure} />
      ) : figures ? (
        <>
          <BalanceSection figures={figures} refreshing={loading} />
          <MonthsOverview months={figures.months} axis={figures.axis} wide={wide} />
          {figures.wallets.length > 0 && <WalletsSection wallets={figures.wallets} />}
          {figures.budgets.length > 0 && <BudgetsSection budgets={figures.budgets} />}
        </>
      ) : (
        <ViewLoading />
      )}
      {/* At the end of the document: the layout's pull-to-refresh shift would
          otherwise pin it to the content instead of the window. */}
      {!wide &&
        createPortal(
          <button type="button" class="dashboard-fab" onClick={() => navigate("/add")}>
            <PlusIcon size={18} />
            <span> Add transaction</span>
          </button>,
          document.body,
        )}
      <FloatingCoach viewId={viewId} revision={revision} openError={error} />
    </section>
  );
}
