// The one place in the UI that knows how page and native layer talk.
// Commands: window.webkit.messageHandlers.orvik.postMessage({cmd, args}) answers a promise.
// Events: the native layer calls window.__orvik.dispatch(name, payload).

export type InvokeArgs = Record<string, unknown>;
export type EventHandler = (payload: unknown) => void;

const handlers = new Map<string, Set<EventHandler>>();

/** The error text of a rejected command, whatever shape the web view rejected with. */
function toError(reason: unknown): Error {
  if (reason instanceof Error) return reason;
  if (typeof reason === "string") return new Error(reason);
  if (reason !== null && typeof reason === "object" && "message" in reason) {
    return new Error(String((reason as { message: unknown }).message));
  }
  return new Error(String(reason));
}

export async function invoke<T = unknown>(cmd: string, args: InvokeArgs = {}): Promise<T> {
  const handler = window.webkit?.messageHandlers?.orvik;
  if (!handler) throw new Error(`native bridge unavailable (command ${cmd})`);
  try {
    return (await handler.postMessage({ cmd, args })) as T;
  } catch (reason) {
    throw toError(reason);
  }
}

export function listen(event: string, handler: EventHandler): () => void {
  let set = handlers.get(event);
  if (!set) {
    set = new Set();
    handlers.set(event, set);
  }
  // Wrap so the same function can be registered twice and removed once per registration.
  const entry: EventHandler = (payload) => handler(payload);
  set.add(entry);
  return () => {
    set.delete(entry);
    if (set.size === 0 && handlers.get(event) === set) handlers.delete(event);
  };
}

function dispatch(name: string, payload: unknown): void {
  const set = handlers.get(name);
  if (!set) return;
  for (const handler of [...set]) {
    try {
      handler(payload);
    } catch (error) {
      // One failing handler must not starve the others.
      console.error(`Handler of event ${name} failed:`, error);
    }
  }
}

/** Installs the event entry point and window.orvik; runs before the app renders. */
export function installBridge(): void {
  window.__orvik = { dispatch };
  window.orvik = { invoke, listen };
}
