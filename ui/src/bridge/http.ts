// fetch-like HTTP through the native facility: `http.fetch` answers the response head,
// then the body arrives as `http.body` events ({id, chunk} in Base64, then {id, done} or
// {id, error}); `http.abort` stops a transfer, by its id or, before the head, by the
// ticket the page named it with.

import { decodeBase64 } from "./base64";
import { invoke, listen } from "./transport";

export interface HttpInit {
  method?: string;
  headers?: Record<string, string> | Headers;
  body?: string;
  signal?: AbortSignal;
}

export interface HttpResponse {
  status: number;
  ok: boolean;
  headers: Headers;
  body: ReadableStream<Uint8Array>;
  text(): Promise<string>;
  json<T = unknown>(): Promise<T>;
}

interface ResponseHead {
  id: number;
  status: number;
  headers: Record<string, string>;
}

type BodyEvent =
  | { id: number; chunk: string }
  | { id: number; done: true }
  | { id: number; error: string };

type BodySink = (event: BodyEvent) => void;

const sinks = new Map<number, BodySink>();
// Body events can overtake the answer of http.fetch; keep them until the head is known.
const early = new Map<number, BodyEvent[]>();
// Transfers given up before their head arrived; their stray events are dropped.
const dropped = new Set<number>();
let bodyListenerInstalled = false;

function isBodyEvent(payload: unknown): payload is BodyEvent {
  return (
    typeof payload === "object" &&
    payload !== null &&
    typeof (payload as { id?: unknown }).id === "number"
  );
}

function onBodyEvent(payload: unknown): void {
  if (!isBodyEvent(payload)) return;
  if (dropped.has(payload.id)) {
    if (!("chunk" in payload)) dropped.delete(payload.id);
    return;
  }
  const sink = sinks.get(payload.id);
  if (sink) {
    sink(payload);
    return;
  }
  const queue = early.get(payload.id);
  if (queue) queue.push(payload);
  else early.set(payload.id, [payload]);
}

function ensureBodyListener(): void {
  if (bodyListenerInstalled) return;
  listen("http.body", onBodyEvent);
  bodyListenerInstalled = true;
}

function abortError(): DOMException {
  return new DOMException("The operation was aborted.", "AbortError");
}

// Unique among this page's transfers, also across a reload while old transfers still run.
const ticketPrefix = `${Date.now().toString(36)}.${Math.random().toString(36).slice(2, 8)}.`;
let tickets = 0;

function abortTransfer(id: number): void {
  // The transfer is being dropped; if the native side already ended it there is nothing to do.
  invoke("http.abort", { id }).catch(() => undefined);
}

function headerRecord(headers: HttpInit["headers"]): Record<string, string> | undefined {
  if (headers === undefined) return undefined;
  if (headers instanceof Headers) return Object.fromEntries(headers.entries());
  return { ...headers };
}

function concat(parts: Uint8Array[]): Uint8Array {
  const total = parts.reduce((n, p) => n + p.length, 0);
  const out = new Uint8Array(total);
  let offset = 0;
  for (const part of parts) {
    out.set(part, offset);
    offset += part.length;
  }
  return out;
}

async function readAll(body: ReadableStream<Uint8Array>): Promise<Uint8Array> {
  const reader = body.getReader();
  const parts: Uint8Array[] = [];
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return concat(parts);
    parts.push(value);
  }
}

function openBody(id: number, signal: AbortSignal | undefined): ReadableStream<Uint8Array> {
  let finished = false;
  let onAbort: (() => void) | undefined;
  const finish = () => {
    finished = true;
    sinks.delete(id);
    early.delete(id);
    if (onAbort) signal?.removeEventListener("abort", onAbort);
  };

  return new ReadableStream<Uint8Array>({
    start(controller) {
      const sink: BodySink = (event) => {
        if (finished) return;
        if ("chunk" in event) {
          let bytes: Uint8Array;
          try {
            bytes = decodeBase64(event.chunk);
          } catch (error) {
            finish();
            abortTransfer(id);
            controller.error(error);
            return;
          }
          controller.enqueue(bytes);
        } else if ("error" in event) {
          finish();
          controller.error(new Error(event.error));
        } else {
          finish();
          controller.close();
        }
      };
      sinks.set(id, sink);
      if (signal) {
        onAbort = () => {
          if (finished) return;
          finish();
          abortTransfer(id);
          controller.error(abortError());
        };
        signal.addEventListener("abort", onAbort);
      }
      const queued = early.get(id);
      early.delete(id);
      for (const event of queued ?? []) sink(event);
    },
    cancel() {
      if (finished) return;
      finish();
      abortTransfer(id);
    },
  });
}

export async function httpFetch(url: string, init: HttpInit = {}): Promise<HttpResponse> {
  const { signal } = init;
  if (signal?.aborted) throw abortError();
  ensureBodyListener();

  const args: Record<string, unknown> = { url };
  if (init.method !== undefined) args.method = init.method;
  const headers = headerRecord(init.headers);
  if (headers !== undefined) args.headers = headers;
  if (init.body !== undefined) args.body = init.body;
  // A transfer that can be abandoned gets a name, so it can be stopped before its head.
  const ticket = signal ? ticketPrefix + String(++tickets) : undefined;
  if (ticket !== undefined) args.ticket = ticket;

  const headPromise = invoke<ResponseHead>("http.fetch", args);
  let head: ResponseHead;
  if (signal) {
    let onAbort: (() => void) | undefined;
    const aborted = new Promise<never>((_, reject) => {
      onAbort = () => reject(abortError());
      signal.addEventListener("abort", onAbort, { once: true });
    });
    try {
      head = await Promise.race([headPromise, aborted]);
    } catch (error) {
      if (signal.aborted) {
        // The server is waiting to send the head (a model yet to say its first word):
        // end the transfer now, so the server sees the client go.
        invoke("http.abort", { ticket }).catch(() => undefined);
        // The head may still have been on its way; its transfer is then stopped as well.
        headPromise.then(
          (late) => {
            dropped.add(late.id);
            early.delete(late.id);
            abortTransfer(late.id);
          },
          () => undefined,
        );
      }
      throw error;
    } finally {
      if (onAbort) signal.removeEventListener("abort", onAbort);
    }
  } else {
    head = await headPromise;
  }

  const body = openBody(head.id, signal);
  return {
    status: head.status,
    ok: head.status >= 200 && head.status < 300,
    headers: new Headers(head.headers),
    body,
    async text() {
      return new TextDecoder().decode(await readAll(body));
    },
    async json<T>() {
      return JSON.parse(new TextDecoder().decode(await readAll(body))) as T;
    },
  };
}
