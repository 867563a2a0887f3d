// The transport of the desktop host's bridge. The host defines `window.quavel`
// before the page's own scripts run; every command of the core is reached
// through `call`, and the core's events through `on`, both typed by the one
// contract (index.ts) so the page and the core cannot drift apart.
import type { Commands, Events } from "./index";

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

// A command that takes nothing, and one that answers nothing but "done".
export type NoArgs = Record<string, never>;
export type Done = Record<string, never>;

export type CommandName = keyof Commands;
export type ArgsOf<K extends CommandName> = Commands[K]["args"];
export type ResultOf<K extends CommandName> = Commands[K]["result"];
export type EventName = keyof Events;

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

// Calls one command of the core. Rejects with a BridgeError. Commands without
// arguments may be called without them.
export async function call<K extends CommandName>(
  name: K,
  ...args: NoArgs extends ArgsOf<K> ? [args?: ArgsOf<K>] : [args: ArgsOf<K>]
): Promise<ResultOf<K>> {
  const target = bridge();
  if (!target || typeof target.call !== "function") {
    throw new BridgeError(BRIDGE_UNAVAILABLE, "The desktop host is not available.");
  }
  try {
    return (await target.call(name, args[0] ?? {})) as ResultOf<K>;
  } catch (reason) {
    throw toBridgeError(reason);
  }
}

// Listens to one event of the core; returns the function that stops listening.
// Outside the desktop host there are no events, and stopping is a no-op.
export function on<K extends EventName>(event: K, handler: (payload: Events[K]) => void): () => void {
  const target = bridge();
  if (!target || typeof target.on !== "function") return () => {};
  return target.on(event, handler as (payload: unknown) => void);
}
