// The one place in the UI that knows how page and native layer talk.
// Commands: the native layer injects a relay into the top frame only, in a script
// world of its own that page scripts cannot reach. The page asks with a cancelable
// "orvik-call" event on the document (detail: JSON {id, cmd, args}); the relay
// cancels it to say it took the call and answers with an "orvik-reply" event
// (detail: JSON {id, value} or {id, error}).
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

export const CALL_EVENT = "orvik-call";
export const REPLY_EVENT = "orvik-reply";

interface Pending {
  resolve(value: unknown): void;
  reject(error: Error): void;
}

const pending = new Map<number, Pending>();
let nextId = 0;
let listening = false;

function onReply(event: Event): void {
  const detail = (event as CustomEvent<unknown>).detail;
  if (typeof detail !== "string") return;
  let reply: { id?: unknown; value?: unknown; error?: unknown };
  try {
    reply = JSON.parse(detail) as typeof reply;
  } catch {
    return;
  }
  const entry = typeof reply.id === "number" ? pending.get(reply.id) : undefined;
  if (!entry) return;
  pending.delete(reply.id as number);
  if ("error" in reply) entry.reject(toError(reply.error));
  else entry.resolve(reply.value);
}

export async function invoke<T = unknown>(cmd: string, args: InvokeArgs = {}): Promise<T> {
  if (!listening) {
    document.addEventListener(REPLY_EVENT, onReply);
    listening = true;
  }
  const id = ++nextId;
  const answer = new Promise<unknown>((resolve, reject) => pending.set(id, { resolve, reject }));
  const call = new CustomEvent(CALL_EVENT, { detail: JSON.stringify({ id, cmd, args }), cancelable: true });
  if (document.dispatchEvent(call)) {
    pending.delete(id);
    throw new Error(`native bridge unavailable (command ${cmd})`);
  }
  return (await answer) as T;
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
