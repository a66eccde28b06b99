import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { errorReports } from "../../test/analyticsConfig";
import { eventually, realDelay } from "../../test/eventually";
import type { CommandHandler } from "../../test/fakeNative";
import { installPanelNative, type PanelNative } from "../../test/panelNative";
import { useTestServers } from "../../test/testServers";
import { ACCESSIBILITY_CHECK_MS, AccessibilityPolling } from "./accessibilityPolling";

const servers = useTestServers();
let native: PanelNative;
let stop: (() => void) | null = null;
let granted: boolean[];

beforeEach(() => {
  servers.analytics.requests.length = 0;
  granted = [];
});
afterEach(() => {
  stop?.();
  stop = null;
  native?.uninstall();
  vi.useRealTimers();
});

function startPolling(handlers: Record<string, CommandHandler>): AccessibilityPolling {
  native = installPanelNative(servers.service, servers.analytics, { handlers });
  const polling = new AccessibilityPolling((value) => granted.push(value));
  stop = polling.start();
  return polling;
}

const checks = () => native.callsOf("check_accessibility_permissions");

it("keeps the screen until a check answers true, and shows it again on request_accessibility", async () => {
  vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
  let allowed = false;
  startPolling({ check_accessibility_permissions: () => allowed });
  await eventually(() => expect(granted).toEqual([false]));
  allowed = true;
  vi.advanceTimersByTime(ACCESSIBILITY_CHECK_MS - 1);
  await realDelay(20);
  expect(checks()).toHaveLength(1);
  vi.advanceTimersByTime(1);
  await eventually(() => expect(granted).toEqual([false, true]));
  native.dispatch("request_accessibility", null);
  await eventually(() => expect(granted).toEqual([false, true, false]));

  stop!();
  stop = null;
  vi.advanceTimersByTime(ACCESSIBILITY_CHECK_MS);
  native.dispatch("request_accessibility", null);
  await realDelay(20);
  expect(checks()).toHaveLength(2);
  expect(granted).toEqual([false, true, false]);
});

it("checks again right after Enable Accessibility; a failed request is reported and not followed by a check", async () => {
  let allowed = false;
  let requestFails = false;
  const polling = startPolling({
    check_accessibility_permissions: () => allowed,
    request_accessibility_permissions: () => {
      if (requestFails) throw new Error("no bus");
      allowed = true;
      return null;
    },
  });
  await eventually(() => expect(checks()).toHaveLength(1));
  requestFails = true;
  await polling.request();
  expect(checks()).toHaveLength(1);
  requestFails = false;
  await polling.request();
  expect(granted.at(-1)).toBe(true);
  await realDelay(50);
  expect(errorReports(servers.analytics)).toEqual([{ name: "Permission request failed", message: "no bus" }]);
});

it("leaves the flag as it was when a check fails", async () => {
  startPolling({
    check_accessibility_permissions: () => {
      throw new Error("no bus");
    },
  });
  await eventually(() => expect(checks()).toHaveLength(1));
  await realDelay(20);
  expect(granted).toEqual([]);
});
