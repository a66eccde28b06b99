import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { UpdateFound } from "../../bridge/updater";
import { errorReports } from "../../test/analyticsConfig";
import { eventually, realDelay } from "../../test/eventually";
import type { CommandHandler } from "../../test/fakeNative";
import { installPanelNative, type PanelNative } from "../../test/panelNative";
import { checkForUpdates, checkForUpdatesAsked, relaunch, startUpdateChecks, UPDATE_CHECK_INTERVAL_MS } from "./updateCheck";
import { getUpdateState, setUpdateState, subscribeUpdateState, type UpdateState } from "./updateState";
import { useTestServers } from "../../test/testServers";

const servers = useTestServers();
let native: PanelNative;
let states: UpdateState[];
let stops: (() => void)[] = [];

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
  servers.analytics.requests.length = 0;
  setUpdateState("idle");
  states = [];
  stops = [subscribeUpdateState(() => states.push(getUpdateState()))];
});
afterEach(() => {
  for (const stop of stops) stop();
  native?.uninstall();
  vi.useRealTimers();
});

function install(handlers: Record<string, CommandHandler>) {
  native = installPanelNative(servers.service, servers.analytics, { handlers });
}

const found = (answer: UpdateFound | null) => () => answer;

describe("a check", () => {
  it("holds `checking` for 1500 ms when nothing is found, then returns to idle without a report", async () => {
    install({ "updater.check": found(null) });
    const done = checkForUpdates();
    await eventually(() => expect(native.callsOf("updater.check")).toHaveLength(1));
    await realDelay(10);
    vi.advanceTimersByTime(1_499);
    await realDelay(10);
    expect(getUpdateState()).toBe("checking");
    vi.advanceTimersByTime(1);
    await done;
    expect(states).toEqual(["checking", "idle"]);
    expect(errorReports(servers.analytics)).toEqual([]);
  });

  it("downloads and installs a found update and ends in `restart`", async () => {
    install({ "updater.check": found({ available: true, version: "2.0.0" }), "updater.download_and_install": () => null });
    await checkForUpdates();
    expect(states).toEqual(["checking", "downloading", "restart"]);
  });

  it("leaves a package install's update to the package manager: no download, no hourly report", async () => {
    install({ "updater.check": found({ available: true, version: "2.0.0", managed: true }) });
    stops.push(startUpdateChecks());
    await eventually(() => expect(getUpdateState()).toBe("managed"));
    vi.advanceTimersByTime(3 * UPDATE_CHECK_INTERVAL_MS);
    await realDelay(20);
    expect(native.callsOf("updater.check")).toHaveLength(1);
    expect(native.callsOf("updater.download_and_install")).toEqual([]);
    expect(errorReports(servers.analytics)).toEqual([]);
  });

  it.each<[string, Record<string, CommandHandler>, string[]]>([
    ["the check", { "updater.check": () => Promise.reject("no feed answered") }, ["checking", "idle"]],
    [
      "the install",
      { "updater.check": found({ available: true }), "updater.download_and_install": () => Promise.reject("signature refused") },
      ["checking", "downloading", "idle"],
    ],
  ])("reports a failure of %s and returns to idle at once", async (_, handlers, expected) => {
    install(handlers);
    await checkForUpdates();
    expect(states).toEqual(expected);
    await eventually(() =>
      expect(errorReports(servers.analytics)).toEqual([
        { name: "Update check failed", message: expected.length === 2 ? "no feed answered" : "signature refused" },
      ]),
    );
  });
});

describe("a check asked for from the tray", () => {
  it("says a failure in a dialog whose Try again checks once more; Close ends it", async () => {
    const answers = [true, false];
    install({
      "updater.check": () => Promise.reject("update: no feed address answered (Couldn't connect to server)"),
      "dialog.ask": () => answers.shift(),
    });
    await checkForUpdatesAsked();
    expect(native.callsOf("updater.check")).toHaveLength(2);
    const asked = native.callsOf("dialog.ask");
    expect(asked).toHaveLength(2);
    expect(asked[0]).toMatchObject({
      title: "Update check failed",
      message: "Orvik AI could not check for updates: update: no feed address answered (Couldn't connect to server)",
      kind: "error",
      okLabel: "Try again",
      cancelLabel: "Close",
    });
    expect(getUpdateState()).toBe("idle");
  });

  it("asks nothing when the check succeeds or when one already runs", async () => {
    install({ "updater.check": found({ available: true, managed: true }) });
    await checkForUpdatesAsked();
    setUpdateState("checking");
    await checkForUpdatesAsked();
    expect(native.callsOf("updater.check")).toHaveLength(1);
    expect(native.callsOf("dialog.ask")).toEqual([]);
  });
});

describe("triggers", () => {
  it("checks at start and every hour, and a tick while a check runs or in `restart` does nothing", async () => {
    let answer: (value: UpdateFound | null) => void = () => undefined;
    install({
      "updater.check": () => new Promise((resolve) => (answer = resolve)),
      "updater.download_and_install": () => null,
    });
    stops.push(startUpdateChecks());
    await eventually(() => expect(native.callsOf("updater.check")).toHaveLength(1));
    // A tick and a tray click while checking start nothing.
    vi.advanceTimersByTime(UPDATE_CHECK_INTERVAL_MS);
    await checkForUpdates();
    await realDelay(20);
    expect(native.callsOf("updater.check")).toHaveLength(1);
    answer(null);
    await realDelay(20);
    vi.advanceTimersByTime(1_500);
    await eventually(() => expect(getUpdateState()).toBe("idle"));

    vi.advanceTimersByTime(UPDATE_CHECK_INTERVAL_MS - 1_500);
    await eventually(() => expect(native.callsOf("updater.check")).toHaveLength(2));
    answer({ available: true });
    await eventually(() => expect(getUpdateState()).toBe("restart"));
    vi.advanceTimersByTime(5 * UPDATE_CHECK_INTERVAL_MS);
    await realDelay(20);
    expect(native.callsOf("updater.check")).toHaveLength(2);
    expect(getUpdateState()).toBe("restart");
  });

  it("stops the hourly timer when the page's panel goes", async () => {
    install({ "updater.check": found(null) });
    const stop = startUpdateChecks();
    await eventually(() => expect(native.callsOf("updater.check")).toHaveLength(1));
    stop();
    vi.advanceTimersByTime(3 * UPDATE_CHECK_INTERVAL_MS);
    await realDelay(20);
    expect(native.callsOf("updater.check")).toHaveLength(1);
  });
});

describe("relaunch", () => {
  it("reports a failed relaunch and keeps `restart` offered", async () => {
    setUpdateState("restart");
    install({ "process.relaunch": () => Promise.reject("exec failed: ENOENT") });
    await relaunch();
    await eventually(() =>
      expect(errorReports(servers.analytics)).toEqual([{ name: "Relaunch failed", message: "exec failed: ENOENT" }]),
    );
    expect(getUpdateState()).toBe("restart");
  });
});
