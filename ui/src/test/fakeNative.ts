// Stands in for the native layer in unit tests: answers bridge commands from a table and
// serves the HTTP facility with Node's real HTTP client, so request bytes cross a socket.

import http from "node:http";
import { installBridge } from "../bridge/transport";
import { installRelay } from "./relay";

export type CommandHandler = (args: Record<string, unknown>) => unknown;

export interface RecordedCall {
  cmd: string;
  args: Record<string, unknown>;
}

export interface FakeNative {
  calls: RecordedCall[];
  handlers: Record<string, CommandHandler>;
  callsOf(cmd: string): Record<string, unknown>[];
  dispatch(name: string, payload: unknown): void;
  /** HTTP transfers started and not yet ended. */
  openTransfers(): number;
  uninstall(): void;
}

// Captured at load, so tests that fake timers still get their events delivered.
const realSetTimeout = globalThis.setTimeout;

// Transfer ids stay unique across installs, as they do over a run of the real program:
// a late event of an earlier test must not land in a later transfer.
let nextId = 1;

const clone = <T>(value: T): T => (value === undefined ? value : JSON.parse(JSON.stringify(value)));

export function installFakeNative(handlers: Record<string, CommandHandler> = {}): FakeNative {
  installBridge();
  const calls: RecordedCall[] = [];
  const transfers = new Map<number, http.ClientRequest>();
  // As the native side names them: a transfer can be stopped by its ticket before its head.
  const tickets = new Map<string, number>();

  // Events reach the page on later tasks, after the answer that announced them.
  const dispatch = (name: string, payload: unknown) => {
    realSetTimeout(() => window.__orvik?.dispatch(name, clone(payload)), 0);
  };

  const builtins: Record<string, CommandHandler> = {
    "http.fetch": (args) =>
      new Promise((resolve, reject) => {
        const id = nextId++;
        if (typeof args.ticket === "string") tickets.set(args.ticket, id);
        const request = http.request(
          String(args.url),
          {
            method: (args.method as string | undefined) ?? "GET",
            headers: (args.headers as Record<string, string> | undefined) ?? {},
          },
          (response) => {
            const headers: Record<string, string> = {};
            for (const [name, value] of Object.entries(response.headers)) {
              if (value !== undefined) headers[name] = Array.isArray(value) ? value.join(", ") : value;
            }
            resolve({ id, status: response.statusCode, headers });
            response.on("data", (bytes: Buffer) => {
              if (transfers.has(id)) dispatch("http.body", { id, chunk: bytes.toString("base64") });
            });
            response.on("end", () => {
              if (transfers.delete(id)) dispatch("http.body", { id, done: true });
            });
            response.on("error", (error) => {
              if (transfers.delete(id)) dispatch("http.body", { id, error: error.message });
            });
          },
        );
        transfers.set(id, request);
        request.on("error", (error) => {
          if (transfers.delete(id)) reject(error.message);
        });
        if (typeof args.body === "string") request.write(args.body);
        request.end();
      }),
    "http.abort": (args) => {
      const id = typeof args.ticket === "string" ? (tickets.get(args.ticket) ?? -1) : Number(args.id);
      transfers.get(id)?.destroy();
      transfers.delete(id);
      return null;
    },
  };

  const native: FakeNative = {
    calls,
    handlers,
    callsOf: (cmd) => calls.filter((call) => call.cmd === cmd).map((call) => call.args),
    dispatch,
    openTransfers: () => transfers.size,
    uninstall() {
      for (const request of transfers.values()) request.destroy();
      transfers.clear();
      removeRelay();
    },
  };

  const removeRelay = installRelay(async ({ cmd, args }) => {
    const sent = clone(args);
    calls.push({ cmd, args: sent });
    const handler = native.handlers[cmd] ?? builtins[cmd];
    if (!handler) throw `command ${cmd} not found`;
    try {
      return clone(await handler(sent));
    } catch (error) {
      // The web view rejects with the error text.
      throw error instanceof Error ? error.message : String(error);
    }
  });
  return native;
}
