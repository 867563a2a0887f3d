import type { VNode } from "preact";
import { Router, type NavigationHistory, type RouteDefinition } from "./router";
import { appRoutes } from "./routes";

export interface AppProps {
  history: NavigationHistory;
  routes?: RouteDefinition[];
}

export function App({ history, routes = appRoutes }: AppProps): VNode {
  return <Router history={history} routes={routes} />;
}
