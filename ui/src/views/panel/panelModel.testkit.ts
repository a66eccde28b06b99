// What the panel model's tests share: the scripted service and the analytics server for the
// whole file, and per test a native side with a stored credential and a model started on it.

import { afterEach, beforeEach, expect, vi } from "vitest";
import { eventually } from "../../test/eventually";
import type { CommandHandler } from "../../test/fakeNative";
import { installPanelNative, type PanelNative } from "../../test/panelNative";
import type { RecordingServer } from "../../test/recordingServer";
import type { ScriptedService } from "../../test/scriptedService";
import { useTestServers } from "../../test/testServers";
import { PanelModel, type PanelState } from "./panelModel";

export const CREDENTIAL = "auth-1; refresh-1";

export interface PanelStart {
  /** Stored values besides the credential. */
  store?: Record<string, unknown>;
  /** Native commands answered otherwise than installPanelNative does. */
  handlers?: Record<string, CommandHandler>;
}

export interface PanelKit {
  readonly service: ScriptedService;
  readonly analytics: RecordingServer;
  /** The started panel's native side. */
  readonly native: PanelNative;
  readonly model: PanelModel;
  state(): PanelState;
  /** Starts a panel and waits until it is signed in with accessibility granted. */
  start(options?: PanelStart): Promise<void>;
}

/**
 * Registers the file's hooks. Before each test the service answers the account and an empty
 * preset list and the analytics requests are cleared; after it the panel stops and real
 * timers come back.
 */
export function usePanelModelKit(): PanelKit {
  const servers = useTestServers();
  let started: { native: PanelNative; model: PanelModel; stop: () => void } | null = null;

  beforeEach(() => {
    servers.service.reset();
    servers.service.fallback["/api/me"] = { json: { email: "ada@example.org" } };
    servers.service.fallback["/api/presets"] = { json: { presets: [] } };
    servers.analytics.requests.length = 0;
  });
  afterEach(() => {
    started?.stop();
    started?.native.uninstall();
    started = null;
    vi.useRealTimers();
  });

  const current = () => {
    if (!started) throw new Error("the test has not started a panel");
    return started;
  };

  return {
    get service() {
      return servers.service;
    },
    get analytics() {
      return servers.analytics;
    },
    get native() {
      return current().native;
    },
    get model() {
      return current().model;
    },
    state: () => current().model.getState(),
    async start({ store = {}, handlers = {} } = {}) {
      const native = installPanelNative(servers.service, servers.analytics, {
        store: { AuthCookies: CREDENTIAL, ...store },
        handlers,
      });
      const model = new PanelModel();
      started = { native, model, stop: model.start() };
      await eventually(() =>
        expect(model.getState()).toMatchObject({ initialised: true, signedIn: true, accessibilityGranted: true }),
      );
    },
  };
}
