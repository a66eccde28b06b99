import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { createAnalytics } from "../../services/analytics";
import { errorReports } from "../../test/analyticsConfig";
import { eventually, realDelay } from "../../test/eventually";
import type { CommandHandler } from "../../test/fakeNative";
import { customEvents, installPanelNative, type PanelNative } from "../../test/panelNative";
import { startRecordingServer, type RecordingServer } from "../../test/recordingServer";
import { startScriptedService, type ScriptedService } from "../../test/scriptedService";
import { parseAppFocused } from "../../bridge/program";
import { PanelModel } from "./panelModel";

let service: ScriptedService;
let analytics: RecordingServer;
let native: PanelNative;
let model: PanelModel;
let stop: () => void;

beforeAll(async () => {
  [service, analytics] = await Promise.all([startScriptedService(), startRecordingServer()]);
  createAnalytics();
});
afterAll(async () => {
  await Promise.all([service.close(), analytics.close()]);
});
beforeEach(() => {
  service.reset();
  service.fallback["/api/me"] = { json: { email: "ada@example.org" } };
  service.fallback["/api/presets"] = { json: { presets: [] } };
  analytics.requests.length = 0;
});
afterEach(() => {
  stop?.();
  native?.uninstall();
  vi.useRealTimers();
});

async function startPanel(store: Record<string, unknown> = {}, handlers: Record<string, CommandHandler> = {}) {
  native = installPanelNative(service, analytics, { store: { AuthCookies: "a; r", ...store }, handlers });
  model = new PanelModel();
  stop = model.start();
  await eventually(() => expect(model.getState()).toMatchObject({ initialised: true, accessibilityGranted: true }));
}

const state = () => model.getState();
const PRESETS = [
  { id: 1, name: "Proofread", prompt: "Proofread this:" },
  { id: "tr", name: "Translate", prompt: "Translate to German:", extra: true },
];

describe("start", () => {
  it("loads the account, then the screenshot setting and the history", async () => {
    const history = [{ prompt: "older", createdAt: 1 }];
    await startPanel({ sendScreenshot: false, promptHistory: history });
    expect(state()).toMatchObject({ signedIn: true, sendScreenshot: false, history, model: "auto", mode: "insert" });
    const reads = native.callsOf("store.get").map((args) => args.key);
    expect(reads.indexOf("sendScreenshot")).toBeGreaterThan(reads.indexOf("AuthCookies"));
  });

  it.each([
    ["absent", undefined, true],
    ["zero", 0, true],
    ["set", 1_700_000_000_000, false],
  ])("with installedAt %s records the install (%s) before the /main page view at the first focus", async (_, stored, installs) => {
    await startPanel(stored === undefined ? {} : { installedAt: stored });
    await realDelay(50);
    window.dispatchEvent(new Event("focus"));
    window.dispatchEvent(new Event("focus"));
    await eventually(() => expect(analytics.requests.some((request) => request.path === "/log/")).toBe(true));
    await realDelay(50);
    const sent = analytics.requests
      .map((request) => [request.path, JSON.parse(request.body.toString("utf8"))])
      .filter(([, body]) => body.ev === "APP_INSTALLED" || body.pg === "/main");
    const environment = { platform: "linux", arch: "x86_64", locale: "en-US", os_version: "12", app_version: "0.1.4" };
    expect(sent).toEqual([
      ...(installs ? [["/log/custom", expect.objectContaining({ ev: "APP_INSTALLED", meta: environment })]] : []),
      ["/log/", expect.objectContaining({ pg: "/main", meta: environment })],
    ]);
    const installedAt = native.store.get("installedAt") as number;
    if (installs) expect(installedAt).toBeGreaterThan(1_700_000_000_000);
    else expect(installedAt).toBe(stored);
  });
});

describe("sign-out elsewhere", () => {
  it("request_logout shows the sign-in view at once without another store write", async () => {
    await startPanel();
    expect(state().signedIn).toBe(true);
    const writes = native.callsOf("store.set").length;
    native.dispatch("request_logout", null);
    await eventually(() => expect(state().signedIn).toBe(false));
    expect(native.callsOf("store.set")).toHaveLength(writes);
  });
});

describe("summon and hide", () => {
  it.each([
    [{ name: "firefox", window_id: "9", is_input_focused: false, selected_text: "" }, "quick-question", null],
    [{ name: "firefox", window_id: "9", selected_text: "picked" }, "insert", "picked"],
    [{ name: "firefox", window_id: "9", is_input_focused: true }, "insert", null],
  ])("takes %j as mode %s with selected text %j", async (event, mode, selectedText) => {
    await startPanel();
    const focused = vi.fn();
    model.onFocusPrompt(focused);
    native.store.set("promptHistory", [{ prompt: "from another window", createdAt: 5 }]);
    native.dispatch("app_focused", { pid: 4, ...event });
    await eventually(() => expect(state().appContext).not.toBeNull());
    expect(state()).toMatchObject({
      appContext: { displayName: "Firefox", name: "firefox", windowId: "9" },
      mode,
      selectedText,
      inputFocused: mode === "insert",
    });
    await eventually(() => expect(state().history).toEqual([{ prompt: "from another window", createdAt: 5 }]));
    await eventually(() => expect(focused).toHaveBeenCalledOnce());
    await eventually(() => expect(customEvents(analytics)).toContainEqual(["POPUP_OPENED", { app_name: "firefox" }]));
  });

  it("clears one use of the panel at a hide and keeps the choices", async () => {
    service.fallback["/api/presets"] = { json: { presets: PRESETS } };
    service.queue("/api/generate", { status: 402, json: { message: "Out of credits", type: "BILLING" } });
    await startPanel({ promptHistory: [{ prompt: "older", createdAt: 1 }] });
    model.summon(parseAppFocused({ name: "code", window_id: "3", selected_text: "x", is_input_focused: false }));
    model.setModel("gpt-4o-mini");
    await model.toggleScreenshot();
    model.edit("question");
    await model.generate();
    model.browseOlder(0);
    await eventually(() => expect(state().presets).toHaveLength(2));
    expect(state()).toMatchObject({ error: { type: "BILLING" }, historyIndex: 0 });

    native.dispatch("window_hidden", null);
    await eventually(() => expect(state().error).toBeNull());
    expect(state()).toMatchObject({
      prompt: "",
      running: false,
      selectedText: null,
      exchange: null,
      historyIndex: null,
      unsentText: "",
      conversation: [],
      appContext: { name: "code" },
      model: "gpt-4o-mini",
      mode: "quick-question",
      sendScreenshot: false,
    });
    expect(state().presets).toHaveLength(2);
  });
});

describe("presets", () => {
  it("refreshes at sign-in, every 15 minutes and on demand, keeping the list on a bad answer", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    service.queue(
      "/api/presets",
      { json: { presets: PRESETS } },
      { json: { presets: "none" } },
      { status: 500, json: { presets: [] } },
      { json: { presets: [PRESETS[0]] } },
    );
    await startPanel();
    await eventually(() => expect(state().presets.map((preset) => preset.name)).toEqual(["Proofread", "Translate"]));
    vi.advanceTimersByTime(15 * 60_000);
    await eventually(() => expect(service.requestsTo("/api/presets")).toHaveLength(2));
    await model.refreshPresets();
    expect(state().presets).toHaveLength(2);
    await model.refreshPresets();
    expect(state().presets).toEqual([PRESETS[0]]);
    expect(service.requestsTo("/api/presets")[0]!.headers.authcookies).toBe("a; r");

    model.signIn.signOut();
    vi.advanceTimersByTime(60 * 60_000);
    await realDelay(30);
    expect(service.requestsTo("/api/presets")).toHaveLength(4);
  });

  it("applies a preset by its identifier, clearing the shown error", async () => {
    service.fallback["/api/presets"] = { json: { presets: PRESETS } };
    service.queue("/api/generate", { status: 500, body: "" });
    await startPanel();
    await eventually(() => expect(state().presets).toHaveLength(2));
    model.edit("x");
    await model.generate();
    expect(state().error).not.toBeNull();
    model.applyPreset("tr");
    expect(state()).toMatchObject({ prompt: "Translate to German:", error: null });
    model.applyPreset(99);
    expect(state().prompt).toBe("Translate to German:");
    expect(service.requestsTo("/api/generate")).toHaveLength(1);
  });
});

describe("screenshot toggle", () => {
  const fail = (message: string) => () => {
    throw new Error(message);
  };
  it.each<[string, Record<string, CommandHandler>, boolean, string[], { name: string; message: string }[]]>([
    ["granted", { check_screen_recording_permissions: () => true }, true, [], []],
    ["missing, dialog declined", { "dialog.ask": () => false }, false, ["dialog.ask"], []],
    [
      "missing, dialog confirmed",
      { "dialog.ask": () => true },
      false,
      ["dialog.ask", "request_screen_recording_permissions"],
      [],
    ],
    [
      "missing, request failing",
      { "dialog.ask": () => true, request_screen_recording_permissions: fail("no pane") },
      false,
      ["dialog.ask", "request_screen_recording_permissions"],
      [{ name: "Request screen recording permission failed", message: "no pane" }],
    ],
    [
      "failing to check",
      { check_screen_recording_permissions: fail("no portal") },
      true,
      [],
      [{ name: "Screen recording permission check failed", message: "no portal" }],
    ],
    [
      "missing, dialog failing",
      { "dialog.ask": fail("no display") },
      true,
      ["dialog.ask"],
      [{ name: "Screen recording permission check failed", message: "no display" }],
    ],
  ])("turning on with the permission %s ends %s", async (_, handlers, on, asked, reports) => {
    await startPanel(
      { sendScreenshot: false },
      { check_screen_recording_permissions: () => false, request_screen_recording_permissions: () => null, ...handlers },
    );
    await model.toggleScreenshot();
    expect(state().sendScreenshot).toBe(on);
    expect(native.store.get("sendScreenshot")).toBe(on);
    const prompts = native.calls.map((call) => call.cmd).filter((cmd) => cmd === "dialog.ask" || cmd.startsWith("request_screen"));
    expect(prompts).toEqual(asked);
    if (asked.length) {
      expect(native.callsOf("dialog.ask")[0]).toEqual({
        title: "Screen recording permission required",
        message:
          "Orvik AI does not have access to screen recording required for capturing the active window.\n\n" +
          "Please allow Screen Recording for Orvik AI in Privacy Settings.",
        kind: "warning",
        okLabel: "Open Settings",
        cancelLabel: "Cancel",
      });
    }
    await realDelay(50);
    expect(errorReports(analytics)).toEqual(reports);
  });

  it("turns off without a check, and only once the store took it", async () => {
    let release!: () => void;
    await startPanel({}, {
      "store.set": () => new Promise((resolve) => (release = () => resolve(null))),
    });
    const toggling = model.toggleScreenshot();
    await eventually(() => expect(release).toBeTypeOf("function"));
    expect(state().sendScreenshot).toBe(true);
    release();
    await toggling;
    expect(state().sendScreenshot).toBe(false);
    expect(native.callsOf("check_screen_recording_permissions")).toEqual([]);
  });
});
