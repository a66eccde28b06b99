import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { TrayMenuItem } from "../../bridge/tray";
import { setUpdateState, type UpdateState } from "../../services/updates/updateState";
import { errorReports } from "../../test/analyticsConfig";
import { eventually, realDelay } from "../../test/eventually";
import type { CommandHandler } from "../../test/fakeNative";
import { installPanelNative, type PanelNative } from "../../test/panelNative";
import { TrayMenu, type TrayPanel } from "./trayMenu";
import { trayMenuItems } from "./trayMenuItems";
import { useTestServers } from "../../test/testServers";

const texts = (items: TrayMenuItem[]) => items.map((item) => ("separator" in item ? "---" : item.text));

describe("menu entries", () => {
  it("lists eight entries either way, Settings in both, no version click, no accelerator", () => {
    const out = trayMenuItems({ signedIn: false, updateState: "idle", version: "0.1.4" });
    expect(texts(out)).toEqual([
      "Send feedback on Discord", "---", "Version 0.1.4", "Check for updates", "---", "Settings", "Login", "Quit",
    ]);
    const signedIn = trayMenuItems({ signedIn: true, updateState: "idle", version: "0.1.4" });
    expect(signedIn.map((item) => ("separator" in item ? null : item.id))).toEqual([
      "send_feedback_discord", null, "version", "check_for_updates", null, "settings", "logout", "quit",
    ]);
    expect(signedIn[2]).toEqual({ id: "version", text: "Version 0.1.4", enabled: false });
  });

  it.each<[UpdateState, string, string, boolean]>([
    ["idle", "check_for_updates", "Check for updates", true],
    ["checking", "checking_for_updates", "Checking for updates\u2026", false],
    ["downloading", "downloading_update", "Downloading update\u2026", false],
    ["restart", "restart_to_update", "Restart to update", true],
    ["managed", "update_by_package_manager", "Update available (package manager)", false],
  ])("in state %s the update entry is %s", (updateState, id, text, enabled) => {
    for (const signedIn of [false, true]) {
      expect(trayMenuItems({ signedIn, updateState, version: "1" })[3]).toEqual({ id, text, enabled });
    }
  });
});

class FakePanel implements TrayPanel {
  checked = false;
  signedInNow = false;
  signIns = 0;
  #listeners = new Set<() => void>();
  accountChecked = () => this.checked;
  signedIn = () => this.signedInNow;
  subscribe = (listener: () => void) => {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  };
  startSignIn = () => {
    this.signIns += 1;
  };
  signOut = () => this.set({ signedInNow: false });
  set(change: Partial<Pick<FakePanel, "checked" | "signedInNow">>) {
    Object.assign(this, change);
    for (const listener of [...this.#listeners]) listener();
  }
}

const servers = useTestServers();
let native: PanelNative;
let panel: FakePanel;
let stop: (() => void) | null = null;

beforeEach(() => {
  servers.analytics.requests.length = 0;
  setUpdateState("idle");
  panel = new FakePanel();
});
afterEach(() => {
  stop?.();
  stop = null;
  native?.uninstall();
});

function install(handlers: Record<string, CommandHandler> = {}) {
  native = installPanelNative(servers.service, servers.analytics, {
    handlers: {
      "tray.ensure": () => null,
      "tray.set_menu": () => null,
      "tray.set_icon": () => null,
      open_settings_window: () => null,
      "process.exit": () => new Promise(() => undefined),
      ...handlers,
    },
  });
  stop = new TrayMenu(panel).start();
}

const menus = () => native.callsOf("tray.set_menu").map((args) => texts(args.items as TrayMenuItem[]));
const lastMenu = () => menus().at(-1);

describe("the tray follows the panel", () => {
  it("has no icon before the first account check, then the signed-out menu", async () => {
    install();
    await realDelay(30);
    expect(native.calls.filter((call) => call.cmd.startsWith("tray."))).toEqual([]);
    panel.set({ checked: true });
    await eventually(() => expect(lastMenu()).toContain("Login"));
    expect(native.callsOf("tray.ensure")).toEqual([{ tooltip: "Orvik AI" }]);
    expect(native.callsOf("tray.set_icon")).toEqual([]);
  });

  it("rebuilds on sign-in, and Log out signs out and shows the signed-out menu at once", async () => {
    panel.checked = true;
    install();
    await eventually(() => expect(menus()).toHaveLength(1));
    panel.set({ signedInNow: true });
    await eventually(() => expect(lastMenu()).toEqual(expect.arrayContaining(["Settings", "Log out"])));
    native.dispatch("tray.item_clicked", { id: "logout" });
    await eventually(() => expect(lastMenu()).toContain("Login"));
    expect(panel.signedInNow).toBe(false);
    expect(menus()).toHaveLength(3);
  });

  it("ends on the latest state when a slow refresh is overtaken", async () => {
    let releaseFirst: (() => void) | null = null;
    let versions = 0;
    panel.checked = true;
    install({
      "app.version": () => {
        versions += 1;
        if (versions > 1) return "0.1.4";
        return new Promise((resolve) => (releaseFirst = () => resolve("0.1.4")));
      },
    });
    await eventually(() => expect(releaseFirst).not.toBeNull());
    setUpdateState("checking");
    await eventually(() => expect(menus()).toHaveLength(1));
    releaseFirst!();
    await realDelay(30);
    expect(menus()).toEqual([expect.arrayContaining(["Checking for updates\u2026"])]);
  });

  it("shows the colour icon in the restart state and ignores a failure to set it", async () => {
    panel.checked = true;
    install({ "tray.set_icon": () => Promise.reject("no icon") });
    await eventually(() => expect(menus()).toHaveLength(1));
    for (const state of ["checking", "downloading", "restart"] as const) setUpdateState(state);
    await eventually(() => expect(native.callsOf("tray.set_icon")).toEqual([{ style: "colour" }]));
    expect(lastMenu()).toContain("Restart to update");
    await realDelay(20);
    expect(errorReports(servers.analytics)).toEqual([]);
  });

  it("reports a menu it cannot set and keeps the previous one", async () => {
    let fail = false;
    panel.checked = true;
    install({ "tray.set_menu": () => (fail ? Promise.reject("dbus gone") : null) });
    await eventually(() => expect(menus()).toHaveLength(1));
    fail = true;
    panel.set({ signedInNow: true });
    await eventually(() =>
      expect(errorReports(servers.analytics)).toEqual([{ name: "Error updating tray menu", message: "dbus gone" }]),
    );
  });
});

describe("menu actions", () => {
  it.each<[string, (native: PanelNative, panel: FakePanel) => void]>([
    ["login", (_, p) => expect(p.signIns).toBe(1)],
    ["settings", (n) => expect(n.callsOf("open_settings_window")).toHaveLength(1)],
    ["quit", (n) => expect(n.callsOf("process.exit")).toEqual([{ code: 0 }])],
    ["send_feedback_discord", (n) => expect(n.callsOf("opener.open_url")).toEqual([{ url: `${servers.service.origin}/discord` }])],
  ])("%s", async (id, check) => {
    panel.checked = true;
    install();
    await eventually(() => expect(menus()).toHaveLength(1));
    native.dispatch("tray.item_clicked", { id });
    await eventually(() => check(native, panel));
  });

  it("reports a settings window that does not open", async () => {
    panel.checked = true;
    install({ open_settings_window: () => Promise.reject("window `settings` not found") });
    await eventually(() => expect(menus()).toHaveLength(1));
    native.dispatch("tray.item_clicked", { id: "settings" });
    await eventually(() =>
      expect(errorReports(servers.analytics)).toEqual([
        { name: "Error opening settings window", message: "window `settings` not found" },
      ]),
    );
  });
});
