import { afterAll, beforeAll } from "vitest";
import { createAnalytics } from "../services/analytics";
import { startRecordingServer, type RecordingServer } from "./recordingServer";
import { startScriptedService, type ScriptedService } from "./scriptedService";

export interface TestServers {
  /** The scripted stand-in for the vendor's service. */
  service: ScriptedService;
  /** Records what the page sends to the analytics service. */
  analytics: RecordingServer;
}

/**
 * Starts both servers once for the calling test file and creates the page's analytics
 * client; they close after the file's last test. The members are set once `beforeAll` ran.
 */
export function useTestServers(): TestServers {
  const servers = {} as TestServers;
  beforeAll(async () => {
    [servers.service, servers.analytics] = await Promise.all([startScriptedService(), startRecordingServer()]);
    createAnalytics();
  });
  afterAll(async () => {
    await Promise.all([servers.service.close(), servers.analytics.close()]);
  });
  return servers;
}
