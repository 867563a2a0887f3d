// The list's figures for the current query: asked again whenever the query or
// the view's revision moves, or when its lines were found stale. Only the
// latest question's answer is kept.
import { useCallback, useEffect, useState } from "preact/hooks";
import { toBridgeError, transactions, type ListQuery, type TransactionList } from "../../bridge";

export interface ListAnswer {
  list: TransactionList | null;
  error: string | null;
  askAgain(): void;
}

export function useTransactionList(viewId: string | null, query: ListQuery | null, revision: number): ListAnswer {
  const [list, setList] = useState<TransactionList | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [again, setAgain] = useState(0);
  const key = query === null ? null : JSON.stringify(query);

  useEffect(() => {
    if (viewId === null || query === null) return;
    let live = true;
    transactions.list(viewId, query).then(
      (next) => {
        if (!live) return;
        setList(next);
        setError(null);
      },
      (reason) => {
        const message = toBridgeError(reason).message;
        console.error("[transactions] Could not read the list:", message);
        if (live) setError(message);
      },
    );
    return () => {
      live = false;
    };
  }, [viewId, key, revision, again]);

  const askAgain = useCallback(() => setAgain((n) => n + 1), []);
  return { list, error, askAgain };
}
