// The native side of the panel's page for unit tests: a settings store in memory, the
// build settings pointing at a scripted service and a recording analytics server, and the
// HTTP facility of fakeNative (real loopback requests).

import { analyticsConfig } from "./analyticsConfig";
import { installFakeNative, type CommandHandler, type FakeNative } from "./fakeNative";
import type { RecordingServer } from "./recordingServer";
import type { ScriptedService } from "./scriptedService";

export interface PanelNative extends FakeNative {
  store: Map<string, unknown>;
}

export function installPanelNative(
  service: ScriptedService,
  analytics: RecordingServer,
  { store = {}, handlers = {} }: { store?: Record<string, unknown>; handlers?: Record<string, CommandHandler> } = {},
): PanelNative {
  const values = new Map(Object.entries(store));
  const native = installFakeNative({
    "app.config": () => analyticsConfig(analytics, { serviceUrl: service.origin }),
    "app.version": () => "0.1.4",
    "os.info": () => ({ platform: "linux", arch: "x86_64", locale: "en-US", version: "12" }),
    "window.is_visible": () => false,
    "store.get": ({ key }) => (values.has(String(key)) ? values.get(String(key)) : null),
    "store.set": ({ key, value }) => {
      values.set(String(key), value);
      return null;
    },
    "opener.open_url": () => null,
    check_accessibility_permissions: () => true,
    check_screen_recording_permissions: () => true,
    "window.screenshot": ({ windowId }) => `/tmp/orvik/window-${String(windowId)}.png`,
    read_screenshot_as_base64: () => "iVBORw0KGgo=",
    insert_text: () => null,
    "clipboard.write_text": () => null,
    hide_window: () => null,
    resize_window: () => null,
    ...handlers,
  });
  return Object.assign(native, { store: values });
}

/** The custom events that reached the analytics server, as [name, metadata]. */
export function customEvents(server: RecordingServer): [string, unknown][] {
  return server.requests
    .filter((request) => request.path === "/log/custom")
    .map((request) => {
      const { ev, meta } = JSON.parse(request.body.toString("utf8"));
      return [ev, meta];
    });
}
