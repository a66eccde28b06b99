import { afterAll, afterEach, beforeAll, expect, it, vi } from "vitest";
import { analyticsConfig, errorReports } from "../test/analyticsConfig";
import { installFakeNative, type FakeNative } from "../test/fakeNative";
import { startRecordingServer, type RecordingServer } from "../test/recordingServer";
import { createAnalytics } from "./analytics";
import { ensureLaunchAtLogin } from "./launchAtLogin";

let server: RecordingServer;
let native: FakeNative;
beforeAll(async () => {
  server = await startRecordingServer();
  createAnalytics();
});
afterAll(() => server.close());
afterEach(() => native.uninstall());

const refuse = (text: string) => () => {
  throw new Error(text);
};

it.each([
  ["registered", () => true, 0],
  ["not registered", () => false, 1],
  ["unknown because the query failed", refuse("launch agent folder unreadable"), 1],
])("when launch at login is %s, registers it %i time(s)", async (_, isEnabled, registrations) => {
  native = installFakeNative({ "autostart.is_enabled": isEnabled, "autostart.enable": () => null });
  await ensureLaunchAtLogin();
  expect(native.callsOf("autostart.enable")).toHaveLength(registrations);
});

it("reports a failed registration and carries on", async () => {
  native = installFakeNative({
    "app.config": () => analyticsConfig(server),
    "autostart.is_enabled": () => false,
    "autostart.enable": refuse("permission denied"),
  });
  await expect(ensureLaunchAtLogin()).resolves.toBeUndefined();
  await vi.waitFor(() =>
    expect(errorReports(server)).toEqual([{ name: "Error enabling autostart", message: "permission denied" }]),
  );
});
