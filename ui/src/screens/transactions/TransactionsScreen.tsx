// The transactions list: the active month's days (or a search through every
// period), the filters, the period's totals and the category chart. Every
// figure and text comes from one answer of the core per query; the days' lines
// come in windows as they scroll into view. The screen keeps the filters and
// the search text as the user sets them.
import type { VNode } from "preact";
import { useCallback, useState } from "preact/hooks";
import { useLayoutRefresh } from "../../app/layout/layoutContext";
import { MonthStrip } from "../../app/month/MonthStrip";
import { useRouter } from "../../app/router";
import { month, toBridgeError, type FilterChip, type ListQuery, type StatusFilter, type TypeFilter, type YearChoice } from "../../bridge";
import { useStoreView } from "../common/useStoreView";
import { ViewError, ViewLoading, ViewRefreshing } from "../common/ViewStatus";
import { RecurringManagerDialog } from "../recurring/RecurringManagerDialog";
import { EditTransactionDialog } from "./EditTransactionDialog";
import { FilterDialog } from "./FilterDialog";
import { ListEmpty } from "./ListEmpty";
import { FilterChips, SearchBanner } from "./ListNotices";
import type { SwipeMove } from "../common/monthSwipe";
import { ListSwitches, PeriodTotals } from "./PeriodSummary";
import { goToCurrentMonth, routePeriod } from "./routeMonth";
import { SpendingChart } from "./SpendingChart";
import { TransactionDetailDialog } from "./TransactionDetailDialog";
import { TransactionLines } from "./TransactionLines";
import { TransactionsHeader } from "./TransactionsHeader";
import { YearControl } from "./YearControl";
import { useMonthSwipe } from "../common/useMonthSwipe";
import { usePageScrollLock } from "./usePageScrollLock";
import { useShownMonth } from "./useShownMonth";
import { useTransactionList } from "./useTransactionList";
import { useWideLayout } from "./useWideLayout";
import "./transactions.css";

interface Filters {
  type: TypeFilter;
  status: StatusFilter;
  categoryId: string;
}

const NO_FILTERS: Filters = { type: "all", status: "all", categoryId: "all" };

// Swiping past December goes on into January of the next year, and back.
const WRAPS_YEARS = { wrapsYears: true };

function logFailure(what: string) {
  return (reason: unknown) => console.error(`[transactions] ${what}:`, toBridgeError(reason).message);
}

export function TransactionsScreen(): VNode {
  const { viewId, revision, loading, error, changed, reload } = useStoreView();
  const { location } = useRouter();
  const wide = useWideLayout();
  const shown = useShownMonth(location.query);
  const active = shown.state;
  const walletId = location.query.wallet ?? null;

  const [filters, setFilters] = useState<Filters>(NO_FILTERS);
  const [searchOpen, setSearchOpen] = useState(false);
  const [search, setSearch] = useState("");
  const [chartShown, setChartShown] = useState(true);
  const [filtering, setFiltering] = useState(false);
  const [managing, setManaging] = useState(false);
  const [opened, setOpened] = useState<string | null>(null);
  const [editing, setEditing] = useState<string | null>(null);
  usePageScrollLock(filtering || managing || opened !== null || editing !== null);

  // Until the route's month move has answered, a route that names its whole
  // period is asked for at once; the answer of the move then asks the same.
  const period =
    shown.ready && active ? { year: active.selectedYear, monthIndex: active.activeIdx } : routePeriod(location.query);
  const query: ListQuery | null = period ? { ...period, ...filters, walletId, search } : null;
  const { list, error: readError, askAgain } = useTransactionList(viewId, query, revision);

  useLayoutRefresh(useCallback(() => reload().catch(logFailure("Could not read the ledger again")), [reload]));

  const setFilter = (change: Partial<Filters>) => setFilters((current) => ({ ...current, ...change }));
  const chooseYear = (year: YearChoice) => shown.move(() => month.setSelectedYear(year));
  const goToMonth = (index: number) => shown.move(() => month.goToMonth(index));
  const resetAll = () => {
    setFilters(NO_FILTERS);
    shown.move(goToCurrentMonth);
  };
  const removeChip = (kind: FilterChip["kind"]) => {
    const today = new Date();
    if (kind === "year") chooseYear(today.getFullYear());
    else if (kind === "month") goToMonth(today.getMonth() + 1);
    else if (kind === "category") setFilter({ categoryId: "all" });
    else setFilter({ [kind]: "all" });
  };
  const toggleSearch = () => {
    setSearch("");
    setSearchOpen(!searchOpen);
  };
  const swipe = useMonthSwipe(active, WRAPS_YEARS, (move: SwipeMove) => {
    if (move.to === "month") goToMonth(move.index);
    else if (move.to === "yearMonth") shown.move(() => month.goToYearMonth(move.year, move.month));
  });

  // The manager changed the ledger through its own view: read it again here.
  const managerChanged = () => void reload().catch(logFailure("Could not read the ledger again"));

  return (
    <section class="transactions-screen" aria-labelledby="transactions-title">
      <TransactionsHeader
        wallet={list?.wallet ?? null}
        wide={wide}
        hasActiveRule={list?.hasActiveRule ?? false}
        activeFilterCount={list?.activeFilterCount ?? 0}
        searchOpen={searchOpen}
        searchText={search}
        status={loading && list ? <ViewRefreshing /> : null}
        yearControl={
          active && (
            <YearControl
              selectedYear={active.selectedYear}
              yearChoices={list?.yearChoices ?? []}
              onChoose={chooseYear}
              onPrevious={() => shown.move(month.prevYear)}
              onNext={() => shown.move(month.nextYear)}
            />
          )
        }
        onManage={() => setManaging(true)}
        onToggleSearch={toggleSearch}
        onSearch={setSearch}
        onFilter={() => setFiltering(true)}
      />
      {active && (
        <MonthStrip months={active.MONTHS} activeIdx={active.activeIdx} dragX={swipe.dragX} onSelect={goToMonth} tone={wide ? "light" : "dark"} />
      )}
      {error !== null ? (
        <ViewError what="Could not load the transactions." message={error} />
      ) : list && viewId !== null ? (
        <>
          {list.chips.length > 0 && <FilterChips chips={list.chips} onRemove={removeChip} onClearAll={resetAll} />}
          {list.searchBanner !== null && <SearchBanner text={list.searchBanner} onClear={() => setSearch("")} />}
          {chartShown && list.rings && <SpendingChart rings={list.rings} />}
          <PeriodTotals list={list} />
          <ListSwitches
            type={filters.type}
            status={filters.status}
            pendingCount={list.pendingCount}
            onType={(type) => setFilter({ type })}
            onStatus={(status) => setFilter({ status })}
          />
          <div
            class={`transactions-days${swipe.dragX !== 0 ? " is-swiping" : ""}`}
            style={{ transform: swipe.dragX !== 0 ? `translateX(${swipe.dragX}px)` : undefined }}
            {...swipe.handlers}
          >
            {list.empty ? (
              <ListEmpty empty={list.empty} onAllYears={() => chooseYear("all")} onAllMonths={() => goToMonth(0)} />
            ) : (
              <TransactionLines viewId={viewId} list={list} onOpen={setOpened} onStale={askAgain} />
            )}
          </div>
        </>
      ) : readError !== null ? (
        <ViewError what="Could not load the transactions." message={readError} />
      ) : (
        <ViewLoading />
      )}
      {filtering && active && (
        <FilterDialog
          selectedYear={active.selectedYear}
          yearChoices={list?.yearChoices ?? []}
          monthIndex={active.activeIdx}
          {...filters}
          categories={list?.categories ?? []}
          chartShown={chartShown}
          onYear={chooseYear}
          onMonth={goToMonth}
          onType={(type) => setFilter({ type })}
          onStatus={(status) => setFilter({ status })}
          onCategory={(categoryId) => setFilter({ categoryId })}
          onChart={setChartShown}
          onResetAll={resetAll}
          onClose={() => setFiltering(false)}
        />
      )}
      {opened !== null && viewId !== null && (
        <TransactionDetailDialog
          viewId={viewId}
          transactionId={opened}
          onClose={() => setOpened(null)}
          onEdit={setEditing}
          onChanged={changed}
        />
      )}
      {editing !== null && viewId !== null && (
        <EditTransactionDialog viewId={viewId} transactionId={editing} onClose={() => setEditing(null)} onSaved={changed} />
      )}
      {managing && <RecurringManagerDialog onClose={() => setManaging(false)} onChanged={managerChanged} />}
    </section>
  );
}
