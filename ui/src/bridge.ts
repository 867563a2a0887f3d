// Typed client of the desktop host's bridge. The host defines `window.quavel`
// before the page's own scripts run; every command of the core is reached
// through `call`, and the core's events through `on`.

export interface QuavelBridge {
  call(name: string, args?: object): Promise<unknown>;
  on(event: string, handler: (payload: unknown) => void): () => void;
}

declare global {
  interface Window {
    quavel?: QuavelBridge;
  }
}

// A rejected call. `name` is the error kind the core chose (for example
// "ArgumentError"); `message` is the text to show the user.
export class BridgeError extends Error {
  constructor(name: string, message: string) {
    super(message);
    this.name = name;
  }
}

export const BRIDGE_UNAVAILABLE = "BridgeUnavailableError";

function bridge(): QuavelBridge | undefined {
  return typeof window === "undefined" ? undefined : window.quavel;
}

// True when the page runs inside the desktop host, recognised by the bridge
// object the host injects.
export function isDesktopHost(): boolean {
  const candidate = bridge();
  return candidate != null && typeof candidate.call === "function";
}

// Whatever a rejection carries, the caller gets a BridgeError with a kind and
// a message it can show.
export function toBridgeError(reason: unknown): BridgeError {
  if (reason instanceof BridgeError) return reason;
  if (reason != null && typeof reason === "object") {
    const { name, message } = reason as { name?: unknown; message?: unknown };
    const kind = typeof name === "string" && name !== "" ? name : "Error";
    return new BridgeError(kind, typeof message === "string" ? message : String(message ?? ""));
  }
  return new BridgeError("Error", reason === undefined ? "" : String(reason));
}

// Calls one command of the core. Rejects with a BridgeError.
export async function call<T>(name: string, args?: object): Promise<T> {
  const target = bridge();
  if (!target || typeof target.call !== "function") {
    throw new BridgeError(BRIDGE_UNAVAILABLE, "The desktop host is not available.");
  }
  try {
    return (await target.call(name, args ?? {})) as T;
  } catch (reason) {
    throw toBridgeError(reason);
  }
}

// Listens to one event of the core; returns the function that stops listening.
// Outside the desktop host there are no events, and stopping is a no-op.
export function on<T>(event: string, handler: (payload: T) => void): () => void {
  const target = bridge();
  if (!target || typeof target.on !== "function") return () => {};
  return target.on(event, handler as (payload: unknown) => void);
}

// The host's own services.
export const host = {
  // Hands an outside address (http, https, mailto, tel) to the system's
  // default handler; other schemes are refused by the host.
  openUrl: (url: string) => call<void>("host.openUrl", { url }),
};
