// Goes to "/" after a flow opened the ledger. The flow's answer can arrive
// before the core's "auth.changed" does; "/" would then send the user straight
// back here, so the page reads the state first when it does not know yet.
import { useCallback, useRef } from "preact/hooks";
import { useAuth } from "../../app/auth";

export function useEnterApp(): () => void {
  const { isDatabaseOpen, refreshState, navigate } = useAuth();
  const knownOpen = useRef(isDatabaseOpen);
  knownOpen.current = isDatabaseOpen;

  return useCallback(() => {
    void (async () => {
      if (!knownOpen.current) await refreshState();
      navigate("/", { replace: true });
    })();
  }, [refreshState, navigate]);
}
