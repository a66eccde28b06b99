import { afterAll, afterEach, beforeAll, expect, it } from "vitest";
import { analyticsConfig } from "../test/analyticsConfig";
import { realDelay } from "../test/eventually";
import { installFakeNative, type FakeNative } from "../test/fakeNative";
import { startRecordingServer, type RecordingServer } from "../test/recordingServer";
import { createAnalytics } from "./analytics";
import { finishWelcome } from "./welcomeReports";

let analytics: RecordingServer;
let native: FakeNative;
beforeAll(async () => {
  analytics = await startRecordingServer();
});
afterAll(() => analytics.close());
afterEach(() => native.uninstall());

/** What the page handed to the HTTP facility for the analytics service, as [path, body]. */
const analyticsSends = () =>
  native.callsOf("http.fetch").map((args) => [new URL(String(args.url)).pathname, JSON.parse(String(args.body))]);

it("sends the completion event without waiting for it, even when the store write then fails; a second press repeats all", async () => {
  let storeFails = true;
  native = installFakeNative({
    "app.config": () => analyticsConfig(analytics),
    "store.set": () => {
      if (storeFails) throw new Error("disk full");
      return null;
    },
    close_welcome_window: () => null,
  });
  createAnalytics();
  // Analytics sends never answer: finishing must not wait for them.
  native.handlers["http.fetch"] = () => new Promise(() => undefined);

  expect(await finishWelcome()).toBe(false);
  expect(native.callsOf("close_welcome_window")).toEqual([]);
  storeFails = false;
  expect(await finishWelcome()).toBe(true);
  expect(native.callsOf("store.set")).toEqual([
    { key: "welcomeCompleted", value: true },
    { key: "welcomeCompleted", value: true },
  ]);
  expect(native.callsOf("close_welcome_window")).toEqual([{}]);

  await realDelay(20);
  expect(analyticsSends()).toEqual([
    ["/log/custom", expect.objectContaining({ ev: "WELCOME_FLOW_COMPLETED", pg: null })],
    ["/log/error", expect.objectContaining({ name: "Welcome finish failed", message: "disk full" })],
    ["/log/custom", expect.objectContaining({ ev: "WELCOME_FLOW_COMPLETED" })],
  ]);
  expect(analyticsSends()[0]![1]).not.toHaveProperty("meta");
});
