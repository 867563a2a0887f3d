// The route table. The money screens join "/" as they are built; until a
// ledger can be opened the guard of "/" sends a signed-in user to "/setup".
import type { VNode } from "preact";
import { LoginScreen } from "../account/LoginScreen";
import { RegisterScreen } from "../account/RegisterScreen";
import { SignedInSetup } from "../account/SignedInSetup";
import { GuestRoute, ProtectedRoute, SetupRoute } from "./guards";
import { ANY_OTHER_PATH, Redirect, type RouteDefinition } from "./router";

function ToRoot(): VNode {
  return <Redirect to="/" />;
}

export const appRoutes: RouteDefinition[] = [
  { path: "/login", guard: GuestRoute, screen: LoginScreen },
  { path: "/register", guard: GuestRoute, screen: RegisterScreen },
  { path: "/setup", guard: SetupRoute, screen: SignedInSetup },
  { path: "/", guard: ProtectedRoute, children: [{ index: true }] },
  { path: ANY_OTHER_PATH, screen: ToRoot },
];
