import type { AppConfig } from "../bridge/app";
import type { RecordingServer } from "./recordingServer";

export const PROJECT_ID = "AbCdEf123456";

export function analyticsConfig(server: RecordingServer, overrides: Partial<AppConfig> = {}): AppConfig {
  return {
    serviceUrl: "http://127.0.0.1:9",
    analyticsUrl: `${server.origin}/log`,
    analyticsProject: PROJECT_ID,
    appId: "ai.orvik.test",
    automation: false,
    ...overrides,
  };
}

/** The error reports that reached the server, as {name, message}. */
export function errorReports(server: RecordingServer): { name: string; message: string }[] {
  return server.requests
    .filter((request) => request.path === "/log/error")
    .map((request) => {
      const { name, message } = JSON.parse(request.body.toString("utf8"));
      return { name, message };
    });
}
