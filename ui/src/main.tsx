import { render } from "preact";
import { App } from "./app/App";
import { createHashHistory } from "./app/router";
import { isDesktopHost, host } from "./bridge";
import "./app/theme.css";

const root = document.getElementById("root");
if (root) {
  render(<App history={createHashHistory(window)} />, root);
  // Tell the host once the first screen has been painted (start-up timing).
  if (isDesktopHost()) {
    requestAnimationFrame(() => requestAnimationFrame(() => void host.pageReady().catch(() => undefined)));
  }
}
