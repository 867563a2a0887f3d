// Whether the window shows a console address, followed outside the router
// (the user's loading screens and notices stand aside for the console).
import { useEffect, useState } from "preact/hooks";
import type { NavigationHistory } from "../app/router";
import { isConsolePath } from "./adminState";

export function useConsoleRoute(history: NavigationHistory): boolean {
  const [onConsole, setOnConsole] = useState(() => isConsolePath(history.location().path));
  useEffect(() => {
    const sync = () => setOnConsole(isConsolePath(history.location().path));
    const stop = history.subscribe(sync);
    sync();
    return stop;
  }, [history]);
  return onConsole;
}
