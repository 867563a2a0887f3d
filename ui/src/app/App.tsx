import type { VNode } from "preact";
import { AccountBannedDialog } from "../account/AccountBannedDialog";
import { SignOutProblemDialog } from "../account/SignOutProblemDialog";
import { UpdateNotice } from "../account/UpdateNotice";
import { AuthProvider, useAuth, type AfterSignIn } from "./auth";
import { DatabaseBoot } from "./DatabaseBoot";
import { LoadingScreen } from "./LoadingScreen";
import { Router, type NavigationHistory, type RouteDefinition } from "./router";
import { appRoutes } from "./routes";
import { useConsoleRoute } from "../admin/useConsoleRoute";

export const UNLOCKING_MESSAGE = "Unlocking your financial instincts…";
export const SIGNING_OUT_MESSAGE = "Saving your changes before signing out…";

export interface AppProps {
  history: NavigationHistory;
  routes?: RouteDefinition[];
  afterSignIn?: AfterSignIn;
}

function Screens({ history, routes }: { history: NavigationHistory; routes: RouteDefinition[] }): VNode {
  const { state, unlocking } = useAuth();
  // The console needs no user and no ledger: nothing of the user's holds it.
  const onConsole = useConsoleRoute(history);
  return (
    <>
      <DatabaseBoot holdScreens={!onConsole}>
        <Router history={history} routes={routes} />
      </DatabaseBoot>
      {!onConsole && unlocking && <LoadingScreen message={UNLOCKING_MESSAGE} />}
      {!onConsole && state.signingOut === true && <LoadingScreen message={SIGNING_OUT_MESSAGE} />}
      {!onConsole && <UpdateNotice />}
      <SignOutProblemDialog />
      {!onConsole && state.banned && <AccountBannedDialog />}
    </>
  );
}

export function App({ history, routes = appRoutes, afterSignIn }: AppProps): VNode {
  return (
    <AuthProvider history={history} afterSignIn={afterSignIn}>
      <Screens history={history} routes={routes} />
    </AuthProvider>
  );
}
