// A loopback HTTP server standing in for the service: answers are queued per path, bodies
// can come in chunks of raw bytes, and an answer can be held until the test releases it.

import http from "node:http";
import type { AddressInfo } from "node:net";

export interface ServiceAnswer {
  status?: number;
  headers?: Record<string, string>;
  /** JSON body (sent as application/json). */
  json?: unknown;
  /** Text body. */
  body?: string;
  /** Body chunks, each written and flushed on its own after the head; a promise holds the body until it settles. */
  chunks?: (string | Buffer | Promise<unknown>)[];
  /** Answer only once this promise settles. */
  hold?: Promise<unknown>;
  /** Close the connection without an answer. */
  drop?: boolean;
}

export interface ServiceRequest {
  method: string;
  path: string;
  headers: http.IncomingHttpHeaders;
  body: string;
}

export interface ScriptedService {
  origin: string;
  requests: ServiceRequest[];
  /** Queues answers for a path; when the queue is empty the default answer of the path is used. */
  queue(path: string, ...answers: ServiceAnswer[]): void;
  /** The answer a path gives whenever its queue is empty. */
  fallback: Record<string, ServiceAnswer>;
  requestsTo(path: string): ServiceRequest[];
  reset(): void;
  close(): Promise<void>;
}

export function gate(): { promise: Promise<void>; open(): void } {
  let open!: () => void;
  const promise = new Promise<void>((resolve) => (open = resolve));
  return { promise, open };
}

// Captured at load: tests that fake timers must not stall the server.
const realTimeout = globalThis.setTimeout;

async function answer(response: http.ServerResponse, reply: ServiceAnswer): Promise<void> {
  if (reply.hold) await reply.hold;
  if (reply.drop) {
    response.socket?.destroy();
    return;
  }
  const headers: Record<string, string> = { ...reply.headers };
  if (reply.json !== undefined) headers["Content-Type"] ??= "application/json";
  else headers["Content-Type"] ??= "text/plain; charset=utf-8";
  response.writeHead(reply.status ?? 200, headers);
  if (reply.chunks) {
    // The head goes out now, as a streaming service sends it, not with the first chunk.
    response.flushHeaders();
    for (const chunk of reply.chunks) {
      if (chunk instanceof Promise) {
        await chunk;
        continue;
      }
      if (response.destroyed) return;
      response.write(chunk);
      // Give each chunk its own packet so the client sees it separately.
      await new Promise((resolve) => setImmediate(resolve));
      await new Promise((resolve) => realTimeout(resolve, 5));
    }
    response.end();
    return;
  }
  response.end(reply.json !== undefined ? JSON.stringify(reply.json) : (reply.body ?? ""));
}

export async function startScriptedService(): Promise<ScriptedService> {
  const requests: ServiceRequest[] = [];
  const queues = new Map<string, ServiceAnswer[]>();
  const fallback: Record<string, ServiceAnswer> = {};
  const server = http.createServer((request, response) => {
    const parts: Buffer[] = [];
    request.on("data", (part: Buffer) => parts.push(part));
    request.on("end", () => {
      const url = new URL(request.url ?? "/", "http://x");
      requests.push({
        method: request.method ?? "",
        path: url.pathname + url.search,
        headers: request.headers,
        body: Buffer.concat(parts).toString("utf8"),
      });
      const reply = queues.get(url.pathname)?.shift() ?? fallback[url.pathname] ?? { status: 404, json: { message: "Not found" } };
      void answer(response, reply);
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    requests,
    fallback,
    queue(path, ...answers) {
      const list = queues.get(path) ?? [];
      list.push(...answers);
      queues.set(path, list);
    },
    requestsTo: (path) => requests.filter((request) => request.path.split("?")[0] === path),
    reset() {
      requests.length = 0;
      queues.clear();
      for (const key of Object.keys(fallback)) delete fallback[key];
    },
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
