// The host's own services.
import { call, type Done, type NoArgs } from "./transport";

export interface HostInfo {
  name: string;
  version: string;
  identifier: string;
  tagline: string;
  platform: string;
}

export type HostCommands = {
  "host.openUrl": { args: { url: string }; result: Done };
  "host.pageReady": { args: NoArgs; result: Done };
  "host.dashboardDrawn": { args: NoArgs; result: Done };
  "host.info": { args: NoArgs; result: HostInfo };
  "host.routeChanged": { args: { path: string }; result: Done };
  "host.windowVisible": { args: NoArgs; result: Done };
};

export const host = {
  // Hands an outside address (http, https, mailto, tel) to the system's
  // default handler; other schemes are refused by the host.
  openUrl: (url: string) => call("host.openUrl", { url }),
  // Reports that the first screen has been painted.
  pageReady: () => call("host.pageReady"),
  // Reports that the dashboard has drawn its first figures (start-up timing).
  dashboardDrawn: () => call("host.dashboardDrawn"),
  // The route the page shows (path and query), so the core knows whether the
  // sign-in screen is already up when a request comes back 401.
  routeChanged: (path: string) => call("host.routeChanged", { path }),
  // The window became visible again: the core checks the session at once.
  windowVisible: () => call("host.windowVisible"),
};
