import { afterAll, beforeAll, expect, it, vi } from "vitest";
import { analyticsConfig } from "../../test/analyticsConfig";
import { installFakeNative } from "../../test/fakeNative";
import { startRecordingServer, type RecordingServer } from "../../test/recordingServer";
import { createAnalytics, reportError, trackEvent, trackPageView } from "./client";

let server: RecordingServer;
beforeAll(async () => {
  server = await startRecordingServer();
});
afterAll(() => server.close());

it("reports nothing before the page's client exists, then keeps one client", async () => {
  const native = installFakeNative({ "app.config": () => analyticsConfig(server) });

  await trackEvent("LOGGED_IN");
  trackPageView("/main", {});
  reportError("Relaunch failed", "x");
  expect(native.calls).toEqual([]);

  const first = createAnalytics();
  expect(createAnalytics()).toBe(first);
  await trackEvent("LOGGED_IN");
  await vi.waitFor(() => expect(server.requests.map((r) => r.path)).toEqual(["/log/custom"]));
  native.uninstall();
});
