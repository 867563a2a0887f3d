// A stand-in for the host's `window.quavel`, for page tests only. Commands are
// answered by handlers the test registers; unknown commands reject the way the
// core's registry does.
import type { ArgsOf, CommandName, EventName, Events, QuavelBridge } from "../bridge";

// A handler answers a command of the contract; tests may answer with just the
// fields the page under test reads.
export type FakeHandler<K extends CommandName = CommandName> = (args: ArgsOf<K>) => unknown;

export interface RecordedCall {
  name: string;
  args: Record<string, unknown>;
}

export interface FakeBridge extends QuavelBridge {
  readonly calls: RecordedCall[];
  handle<K extends CommandName>(name: K, handler: FakeHandler<K>): void;
  emit<K extends EventName>(event: K, payload: Events[K] | Partial<Events[K]> | null): void;
}

// An Error as the host's bridge rejects with: `name` is the kind.
export function hostError(name: string, message: string): Error {
  const error = new Error(message);
  error.name = name;
  return error;
}

export function createFakeBridge(): FakeBridge {
  const handlers = new Map<string, (args: Record<string, unknown>) => unknown>();
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const calls: RecordedCall[] = [];

  return {
    calls,
    handle(name, handler) {
      handlers.set(name, handler as (args: Record<string, unknown>) => unknown);
    },
    emit(event, payload) {
      // Events cross the bridge as JSON, so handlers never share the sender's object.
      const copy = payload === undefined ? null : JSON.parse(JSON.stringify(payload));
      for (const listener of [...(listeners.get(event) ?? [])]) listener(copy);
    },
    async call(name, args) {
      const plainArgs = JSON.parse(JSON.stringify(args ?? {})) as Record<string, unknown>;
      calls.push({ name, args: plainArgs });
      const handler = handlers.get(name);
      if (!handler) throw hostError("UnknownCommandError", `Unknown command: ${name}`);
      return await handler(plainArgs);
    },
    on(event, handler) {
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      set.add(handler);
      return () => set.delete(handler);
    },
  };
}

// Puts a fake bridge where the host puts the real one; the returned bridge is
// removed again by removeBridge().
export function installFakeBridge(): FakeBridge {
  const fake = createFakeBridge();
  window.quavel = fake;
  return fake;
}

export function removeBridge(): void {
  delete window.quavel;
}
