// The native side as the page sees it, scripted for browser tests. Runs inside the page
// (serialised by addInitScript), so it must not refer to anything outside itself.

/** A scripted answer of the service, served through the page's HTTP facility. */
export interface ScriptedReply {
  status?: number;
  json?: unknown;
  body?: string;
  /** The body in chunks of this many UTF-8 bytes (characters may be cut), one chunk per task. */
  chunkSize?: number;
  /** Milliseconds between chunks (default 0: the next task), as a real stream paces them. */
  chunkDelayMs?: number;
  /** The body as these chunks. */
  chunks?: string[];
  /** Leave the body open: the test sends chunks with __bridge.stream.push and ends it with .end. */
  manual?: boolean;
}

export interface BridgeScript {
  label: string;
  /** Holds the answer to window.label until the test calls window.__bridge.releaseLabel(). */
  holdLabel?: boolean;
  themePreference?: string | null;
  /** Initial settings-store values (themePreference aside). */
  store?: Record<string, unknown>;
  accessibility?: boolean;
  /** What window.is_visible answers (default true). */
  visible?: boolean;
  /** Answers per service path, taken in order; the last one taken repeats. */
  service?: Record<string, ScriptedReply | ScriptedReply[]>;
  /** Makes insert_text fail with this text. */
  insertFails?: string;
  screenRecording?: boolean;
  contentProtectionSupported?: boolean;
  /** Commands that reject with the given text. */
  failing?: Record<string, string>;
  /** Commands that answer only after this many milliseconds. */
  slow?: Record<string, number>;
}

export interface BridgeRecord {
  calls: { cmd: string; args: Record<string, unknown> }[];
  violations: string[];
  releaseLabel(): void;
  store: Record<string, unknown>;
  /** Service requests as {path, method, headers, body}. */
  requests: { path: string; method: string; headers: Record<string, string>; body?: string }[];
  /** Queues further answers for a service path. */
  reply(path: string, ...replies: ScriptedReply[]): void;
  /** The open body of the latest manual reply. */
  stream: { isOpen(): boolean; push(text: string): void; end(): void };
  /** What the permission checks answer from now on. */
  permissions: { accessibility: boolean; screenRecording: boolean };
  /** Commands that reject from now on, with their texts; a test may change it. */
  failing: Record<string, string>;
  /** The answer of the next dialog.ask calls. */
  dialogAnswer: boolean;
  /** "→cmd" when a command is called, "←cmd" when it is answered (either way). */
  log: string[];
}

declare global {
  interface Window {
    __bridge: BridgeRecord;
  }
}

export const SERVICE_ORIGIN = "http://127.0.0.1:9";

export function installScriptedBridge(script: BridgeScript): void {
  let releaseLabel = () => {};
  const labelAnswered = script.holdLabel
    ? new Promise<void>((resolve) => (releaseLabel = resolve))
    : Promise.resolve();
  const serviceOrigin = "http://127.0.0.1:9";
  const queues: Record<string, ScriptedReply[]> = {};
  const lastReply: Record<string, ScriptedReply> = {};
  const openBodies: number[] = [];
  let nextTransfer = 1;

  const dispatch = (name: string, payload: unknown) =>
    setTimeout(() => window.__orvik?.dispatch(name, payload), 0);
  const base64 = (bytes: Uint8Array) => {
    let binary = "";
    for (const byte of bytes) binary += String.fromCharCode(byte);
    return btoa(binary);
  };
  const sendBytes = (id: number, bytes: Uint8Array) => dispatch("http.body", { id, chunk: base64(bytes) });
  const sendChunk = (id: number, text: string) => sendBytes(id, new TextEncoder().encode(text));
  const endBody = (id: number) => dispatch("http.body", { id, done: true });

  const record: BridgeRecord = {
    calls: [],
    violations: [],
    releaseLabel: () => releaseLabel(),
    store: { ...(script.store ?? {}) },
    requests: [],
    reply(path, ...replies) {
      (queues[path] ??= []).push(...replies);
    },
    permissions: { accessibility: script.accessibility ?? true, screenRecording: script.screenRecording ?? true },
    failing: { ...(script.failing ?? {}) },
    dialogAnswer: false,
    log: [],
    stream: {
      isOpen: () => openBodies.length > 0,
      push: (text) => sendChunk(openBodies[openBodies.length - 1]!, text),
      end: () => endBody(openBodies.pop()!),
    },
  };
  if (script.themePreference !== undefined) record.store.themePreference = script.themePreference;
  for (const [path, replies] of Object.entries(script.service ?? {})) {
    record.reply(path, ...(Array.isArray(replies) ? replies : [replies]));
  }
  window.__bridge = record;
  document.addEventListener("securitypolicyviolation", (event) =>
    record.violations.push(`${event.violatedDirective} ${event.blockedURI}`),
  );

  const account = { json: { email: "ada@example.org", subscription: { status: "active" } } };
  const defaultReply = (path: string, headers: Record<string, string>): ScriptedReply | undefined => {
    if (path === "/api/me") return headers.AuthCookies ? account : { status: 401, json: { message: "Unauthorized" } };
    if (path === "/api/presets") return { json: { presets: [] } };
    return undefined;
  };

  function serve(args: Record<string, unknown>) {
    const url = new URL(String(args.url));
    const headers = (args.headers ?? {}) as Record<string, string>;
    record.requests.push({
      path: url.pathname + url.search,
      method: String(args.method ?? "GET"),
      headers,
      body: args.body as string | undefined,
    });
    const queued = queues[url.pathname]?.shift();
    if (queued) lastReply[url.pathname] = queued;
    const reply = lastReply[url.pathname] ??
      defaultReply(url.pathname, headers) ?? { status: 404, json: { message: "Not found" } };
    const id = nextTransfer++;
    const status = reply.status ?? 200;
    let chunks: Uint8Array[];
    if (reply.chunks) chunks = reply.chunks.map((text) => new TextEncoder().encode(text));
    else {
      const bytes = new TextEncoder().encode(reply.json !== undefined ? JSON.stringify(reply.json) : (reply.body ?? ""));
      const size = reply.chunkSize ?? Math.max(bytes.length, 1);
      chunks = [];
      for (let i = 0; i < bytes.length; i += size) chunks.push(bytes.subarray(i, i + size));
    }
    // Each chunk on its own task, after the head has reached the page.
    setTimeout(() => {
      if (reply.manual) {
        openBodies.push(id);
        return;
      }
      let index = 0;
      const next = () => {
        if (index < chunks.length) {
          sendBytes(id, chunks[index++]!);
          setTimeout(next, reply.chunkDelayMs ?? 0);
        } else endBody(id);
      };
      next();
    }, 0);
    return { id, status, headers: { "content-type": reply.json !== undefined ? "application/json" : "text/plain" } };
  }

  const store = record.store;
  const answers: Record<string, (args: Record<string, unknown>) => unknown> = {
    "window.label": () => labelAnswered.then(() => script.label),
    "window.start_dragging": () => null,
    "window.is_visible": () => script.visible ?? true,
    "window.hide": () => null,
    "window.content_protection_supported": () => script.contentProtectionSupported ?? true,
    "dialog.ask": () => record.dialogAnswer,
    "event.broadcast": (args) => {
      dispatch(String(args.event), null);
      return null;
    },
    "window.screenshot": (args) => `/tmp/window-${String(args.windowId)}.png`,
    "store.get": (args) => (String(args.key) in store ? store[String(args.key)] : null),
    "store.set": (args) => {
      store[String(args.key)] = args.value;
      return null;
    },
    "app.config": () => ({
      serviceUrl: serviceOrigin,
      analyticsUrl: `${serviceOrigin}/log`,
      analyticsProject: "AbCdEf123456",
      appId: "ai.orvik.test",
      automation: true,
    }),
    "app.version": () => "0.1.4",
    "os.info": () => ({ platform: "linux", arch: "x86_64", locale: "en-US", version: "12" }),
    // The panel checks for updates at start; these tests find none.
    "updater.check": () => null,
    "autostart.is_enabled": () => true,
    "autostart.enable": () => null,
    // An X11 desktop: the program takes Ctrl+J itself and places the panel.
    "desktop.setup": () => ({ desktop: "x11", canAddShortcut: false }),
    "opener.open_url": () => null,
    "http.fetch": (args) => {
      const url = String(args.url);
      if (!url.startsWith(serviceOrigin) || url.startsWith(`${serviceOrigin}/log`)) {
        return Promise.reject("analytics is not reachable in browser tests");
      }
      return serve(args);
    },
    "http.abort": () => null,
    check_accessibility_permissions: () => record.permissions.accessibility,
    request_accessibility_permissions: () => null,
    check_screen_recording_permissions: () => record.permissions.screenRecording,
    request_screen_recording_permissions: () => null,
    close_welcome_window: () => null,
    hide_settings_window: () => null,
    set_content_protection: () => null,
    read_screenshot_as_base64: () => "iVBORw0KGgo=",
    resize_window: () => null,
    insert_text: () => {
      if (script.insertFails !== undefined) throw script.insertFails;
      dispatch("window_hidden", null);
      return null;
    },
    hide_window: () => {
      dispatch("window_hidden", null);
      return null;
    },
    "clipboard.write_text": () => null,
    set_theme_preference: (args) => {
      dispatch("theme_preference_changed", args.theme);
      return null;
    },
  };

  // The native relay's side of the page's call and reply events.
  function postMessage(message: { cmd: string; args: Record<string, unknown> }): Promise<unknown> {
    record.calls.push(JSON.parse(JSON.stringify(message)));
    record.log.push(`→${message.cmd}`);
    const answer = answers[message.cmd];
    if (!answer) return Promise.reject(`command ${message.cmd} not found`);
    const delay = script.slow?.[message.cmd];
    const ready = delay === undefined ? Promise.resolve() : new Promise((resolve) => setTimeout(resolve, delay));
    const answered = ready.then(() => {
      const failure = record.failing[message.cmd];
      if (failure !== undefined) throw failure;
      return answer(message.args);
    });
    answered.then(
      () => record.log.push(`←${message.cmd}`),
      () => record.log.push(`←${message.cmd}`),
    );
    return answered;
  }

  const reply = (answer: object) =>
    document.dispatchEvent(new CustomEvent("orvik-reply", { detail: JSON.stringify(answer) }));
  document.addEventListener("orvik-call", (event) => {
    const call = JSON.parse((event as CustomEvent<string>).detail) as {
      id: number;
      cmd: string;
      args: Record<string, unknown>;
    };
    event.preventDefault();
    postMessage({ cmd: call.cmd, args: call.args }).then(
      (value) => reply({ id: call.id, value }),
      (error: unknown) => reply({ id: call.id, error: String((error as { message?: unknown } | null)?.message ?? error) }),
    );
  });
}
