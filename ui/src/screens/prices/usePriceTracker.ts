// The price tracker's conversation with the core: a load gives a tracker id;
// the product list is asked for under it with the search text and the sort
// (again on each change), and the opened product's detail likewise. A list
// answered "stale" means another load has replaced the records: load again.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import {
  prices,
  toBridgeError,
  type PriceSort,
  type PriceTracker,
  type ProductDetail,
  type ProductList,
} from "../../bridge";

export function logFailure(what: string) {
  return (reason: unknown) => console.error(`[prices] ${what}:`, toBridgeError(reason).message);
}

export interface PriceTrackerState {
  tracker: PriceTracker | null;
  loading: boolean;
  loadError: string | null;
  list: ProductList | null;
  search: string;
  sort: PriceSort;
  // The opened product, by key; it stays open across loads while the page is shown.
  openKey: string | null;
  detail: ProductDetail | null;
  load(): void;
  setSearch(text: string): void;
  setSort(sort: PriceSort): void;
  toggle(key: string): void;
}

export function usePriceTracker(): PriceTrackerState {
  const [tracker, setTracker] = useState<PriceTracker | null>(null);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [list, setList] = useState<ProductList | null>(null);
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState<PriceSort>("scans");
  const [openKey, setOpenKey] = useState<string | null>(null);
  const [detail, setDetail] = useState<ProductDetail | null>(null);
  const live = useRef(true);
  // Only the latest load's answer counts; earlier ones arrive for nothing.
  const lastLoad = useRef(0);
  // A stale answer loads again once; a second one in a row is left as it is
  // rather than loading for ever.
  const staleReloads = useRef(0);

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const load = useCallback(() => {
    const ticket = ++lastLoad.current;
    const current = () => live.current && ticket === lastLoad.current;
    setLoading(true);
    prices.load().then(
      (next) => {
        if (!current()) return;
        setTracker(next);
        setLoadError(null);
        setLoading(false);
      },
      (reason) => {
        logFailure("Could not read the price records")(reason);
        if (!current()) return;
        setLoadError(toBridgeError(reason).message);
        setLoading(false);
      },
    );
  }, []);

  useEffect(load, [load]);

  useEffect(() => {
    if (!tracker) return;
    let current = true;
    prices.products(tracker.trackerId, search, sort).then((answer) => {
      if (!current || !live.current) return;
      if (answer.stale && staleReloads.current === 0) {
        staleReloads.current += 1;
        load();
        return;
      }
      staleReloads.current = 0;
      setList(answer);
    }, logFailure("Could not list the products"));
    return () => {
      current = false;
    };
  }, [tracker, search, sort, load]);

  useEffect(() => {
    if (!tracker || openKey === null) {
      setDetail(null);
      return;
    }
    let current = true;
    prices.product(tracker.trackerId, openKey).then((answer) => {
      if (current && live.current) setDetail(answer);
    }, logFailure("Could not read the product"));
    return () => {
      current = false;
    };
  }, [tracker, openKey]);

  const toggle = useCallback((key: string) => setOpenKey((open) => (open === key ? null : key)), []);

  return {
    tracker,
    loading,
    loadError,
    list,
    search,
    sort,
    openKey,
    // A detail of the card opened before stays out of the newly opened one.
    detail: detail && detail.key === openKey ? detail : null,
    load,
    setSearch,
    setSort,
    toggle,
  };
}
