// The route table. Until sign-in exists, every address shows the loading
// screen; the screens join this table as they are built.
import type { VNode } from "preact";
import { LoadingScreen } from "./LoadingScreen";
import { ANY_OTHER_PATH, type RouteDefinition } from "./router";

function StartingUp(): VNode {
  return <LoadingScreen />;
}

export const appRoutes: RouteDefinition[] = [{ path: ANY_OTHER_PATH, screen: StartingUp }];
