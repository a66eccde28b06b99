import { describe, expect, it, vi } from "vitest";
import { parseAppFocused } from "../../bridge/program";
import { SCREEN_RECORDING_DIALOG } from "../../services/screenRecordingGate";
import { errorReports } from "../../test/analyticsConfig";
import { eventually, realDelay } from "../../test/eventually";
import type { CommandHandler } from "../../test/fakeNative";
import { customEvents } from "../../test/panelNative";
import { CREDENTIAL, usePanelModelKit } from "./panelModel.testkit";

const panel = usePanelModelKit();

const PRESETS = [
  { id: 1, name: "Proofread", prompt: "Proofread this:" },
  { id: "tr", name: "Translate", prompt: "Translate to German:", extra: true },
];

describe("start", () => {
  it("loads the account, then the screenshot setting and the history", async () => {
    const history = [{ prompt: "older", createdAt: 1 }];
    await panel.start({ store: { sendScreenshot: false, promptHistory: history } });
    expect(panel.state()).toMatchObject({ signedIn: true, sendScreenshot: false, history, model: "auto", mode: "insert" });
    const reads = panel.native.callsOf("store.get").map((args) => args.key);
    expect(reads.indexOf("sendScreenshot")).toBeGreaterThan(reads.indexOf("AuthCookies"));
  });

  it.each([
    ["absent", undefined, true],
    ["zero", 0, true],
    ["set", 1_700_000_000_000, false],
  ])("with installedAt %s records the install (%s) before the /main page view at the first focus", async (_, stored, installs) => {
    await panel.start({ store: stored === undefined ? {} : { installedAt: stored } });
    await realDelay(50);
    window.dispatchEvent(new Event("focus"));
    window.dispatchEvent(new Event("focus"));
    await eventually(() => expect(panel.analytics.requests.some((request) => request.path === "/log/")).toBe(true));
    await realDelay(50);
    const sent = panel.analytics.requests
      .map((request) => [request.path, JSON.parse(request.body.toString("utf8"))])
      .filter(([, body]) => body.ev === "APP_INSTALLED" || body.pg === "/main");
    const environment = { platform: "linux", arch: "x86_64", locale: "en-US", os_version: "12", app_version: "0.1.4" };
    expect(sent).toEqual([
      ...(installs ? [["/log/custom", expect.objectContaining({ ev: "APP_INSTALLED", meta: environment })]] : []),
      ["/log/", expect.objectContaining({ pg: "/main", meta: environment })],
    ]);
    const installedAt = panel.native.store.get("installedAt") as number;
    if (installs) expect(installedAt).toBeGreaterThan(1_700_000_000_000);
    else expect(installedAt).toBe(stored);
  });
});

describe("sign-out elsewhere", () => {
  it("request_logout shows the sign-in view at once without another store write", async () => {
    await panel.start();
    expect(panel.state().signedIn).toBe(true);
    const writes = panel.native.callsOf("store.set").length;
    panel.native.dispatch("request_logout", null);
    await eventually(() => expect(panel.state().signedIn).toBe(false));
    expect(panel.native.callsOf("store.set")).toHaveLength(writes);
  });
});

describe("summon and hide", () => {
  it.each([
    [{ name: "firefox", window_id: "9", is_input_focused: false, selected_text: "" }, "quick-question", null],
    [{ name: "firefox", window_id: "9", selected_text: "picked" }, "insert", "picked"],
    [{ name: "firefox", window_id: "9", is_input_focused: true }, "insert", null],
  ])("takes %j as mode %s with selected text %j", async (event, mode, selectedText) => {
    await panel.start();
    const focused = vi.fn();
    panel.model.onFocusPrompt(focused);
    panel.native.store.set("promptHistory", [{ prompt: "from another window", createdAt: 5 }]);
    panel.native.dispatch("app_focused", { pid: 4, ...event });
    await eventually(() => expect(panel.state().appContext).not.toBeNull());
    expect(panel.state()).toMatchObject({
      appContext: { displayName: "Firefox", name: "firefox", windowId: "9" },
      mode,
      selectedText,
      inputFocused: mode === "insert",
    });
    await eventually(() => expect(panel.state().history).toEqual([{ prompt: "from another window", createdAt: 5 }]));
    await eventually(() => expect(focused).toHaveBeenCalledOnce());
    await eventually(() => expect(customEvents(panel.analytics)).toContainEqual(["POPUP_OPENED", { app_name: "firefox" }]));
  });

  it("says once, at the first summon, why the panel is not at the caret where the desktop says so", async () => {
    const placement = "GNOME does not let apps place their windows";
    await panel.start({ handlers: { "desktop.setup": () => ({ desktop: "gnome", canAddShortcut: false, placement }) } });
    const summon = () =>
      panel.model.summon(parseAppFocused({ name: "gedit", window_id: "", selected_text: "", is_input_focused: true }));
    await eventually(() => expect(panel.native.callsOf("desktop.setup")).toHaveLength(1));
    // Signed out, the sign-in view shows, not the note: it waits for the prompt view.
    panel.native.dispatch("request_logout", null);
    await eventually(() => expect(panel.state().signedIn).toBe(false));
    summon();
    expect(panel.state().error).toBeNull();
    panel.native.dispatch("window_hidden", null);
    // Signed in again: the credential request_logout left in the store is read as at a start.
    await panel.model.signIn.loadAtStart();
    await eventually(() => expect(panel.state().signedIn).toBe(true));
    summon();
    expect(panel.state().error).toEqual({ message: placement });
    panel.native.dispatch("window_hidden", null);
    await eventually(() => expect(panel.state().error).toBeNull());
    summon();
    expect(panel.state().error).toBeNull();
  });

  it("clears one use of the panel at a hide and keeps the choices", async () => {
    panel.service.fallback["/api/presets"] = { json: { presets: PRESETS } };
    panel.service.queue("/api/generate", { status: 402, json: { message: "Out of credits", type: "BILLING" } });
    await panel.start({ store: { promptHistory: [{ prompt: "older", createdAt: 1 }] } });
    panel.model.summon(parseAppFocused({ name: "code", window_id: "3", selected_text: "x", is_input_focused: false }));
    panel.model.setModel("gpt-4o-mini");
    await panel.model.toggleScreenshot();
    panel.model.edit("question");
    await panel.model.generate();
    panel.model.browseOlder(0);
    await eventually(() => expect(panel.state().presets).toHaveLength(2));
    expect(panel.state()).toMatchObject({ error: { type: "BILLING" }, historyIndex: 0 });

    panel.native.dispatch("window_hidden", null);
    await eventually(() => expect(panel.state().error).toBeNull());
    expect(panel.state()).toMatchObject({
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
    expect(panel.state().presets).toHaveLength(2);
  });
});

describe("presets", () => {
  it("refreshes at sign-in, every 15 minutes and on demand, keeping the list on a bad answer", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    panel.service.queue(
      "/api/presets",
      { json: { presets: PRESETS } },
      { json: { presets: "none" } },
      { status: 500, json: { presets: [] } },
      { json: { presets: [PRESETS[0]] } },
    );
    await panel.start();
    await eventually(() => expect(panel.state().presets.map((preset) => preset.name)).toEqual(["Proofread", "Translate"]));
    vi.advanceTimersByTime(15 * 60_000);
    await eventually(() => expect(panel.service.requestsTo("/api/presets")).toHaveLength(2));
    await panel.model.refreshPresets();
    expect(panel.state().presets).toHaveLength(2);
    await panel.model.refreshPresets();
    expect(panel.state().presets).toEqual([PRESETS[0]]);
    expect(panel.service.requestsTo("/api/presets")[0]!.headers.authcookies).toBe(CREDENTIAL);

    panel.model.signIn.signOut();
    vi.advanceTimersByTime(60 * 60_000);
    await realDelay(30);
    expect(panel.service.requestsTo("/api/presets")).toHaveLength(4);
  });

  it("applies a preset by its identifier, clearing the shown error", async () => {
    panel.service.fallback["/api/presets"] = { json: { presets: PRESETS } };
    panel.service.queue("/api/generate", { status: 500, body: "" });
    await panel.start();
    await eventually(() => expect(panel.state().presets).toHaveLength(2));
    panel.model.edit("x");
    await panel.model.generate();
    expect(panel.state().error).not.toBeNull();
    panel.model.applyPreset("tr");
    expect(panel.state()).toMatchObject({ prompt: "Translate to German:", error: null });
    panel.model.applyPreset(99);
    expect(panel.state().prompt).toBe("Translate to German:");
    expect(panel.service.requestsTo("/api/generate")).toHaveLength(1);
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
    await panel.start({
      store: { sendScreenshot: false },
      handlers: { check_screen_recording_permissions: () => false, request_screen_recording_permissions: () => null, ...handlers },
    });
    await panel.model.toggleScreenshot();
    expect(panel.state().sendScreenshot).toBe(on);
    expect(panel.native.store.get("sendScreenshot")).toBe(on);
    const prompts = panel.native.calls.map((call) => call.cmd).filter((cmd) => cmd === "dialog.ask" || cmd.startsWith("request_screen"));
    expect(prompts).toEqual(asked);
    if (asked.length) {
      // The wording itself is checked on the built page (e2e/panelPermissions.e2e.ts).
      expect(panel.native.callsOf("dialog.ask")[0]).toEqual(SCREEN_RECORDING_DIALOG);
    }
    await realDelay(50);
    expect(errorReports(panel.analytics)).toEqual(reports);
  });

  it("turns off without a check, and only once the store took it", async () => {
    let release!: () => void;
    await panel.start({
      handlers: { "store.set": () => new Promise((resolve) => (release = () => resolve(null))) },
    });
    const toggling = panel.model.toggleScreenshot();
    await eventually(() => expect(release).toBeTypeOf("function"));
    expect(panel.state().sendScreenshot).toBe(true);
    release();
    await toggling;
    expect(panel.state().sendScreenshot).toBe(false);
    expect(panel.native.callsOf("check_screen_recording_permissions")).toEqual([]);
  });
});
