import { app } from "../../bridge/app";

let base: Promise<string> | null = null;

function serviceBase(): Promise<string> {
  if (!base) {
    const pending = app.config().then((config) => config.serviceUrl.replace(/\/+$/, ""));
    base = pending;
    // A failed read is asked again next time rather than breaking every later call.
    pending.catch(() => {
      if (base === pending) base = null;
    });
  }
  return base;
}

/**
 * An address under the service base URL. Query values are put in as given: the only one
 * is the login key, a UUID, which needs no escaping.
 */
export async function serviceAddress(path: string, query: Record<string, string> = {}): Promise<string> {
  const pairs = Object.entries(query).map(([name, value]) => `${name}=${value}`);
  return `${await serviceBase()}${path}${pairs.length ? `?${pairs.join("&")}` : ""}`;
}

/** The service's home page (the base URL itself). */
export function serviceHome(): Promise<string> {
  return serviceBase();
}

/** The service as the user knows it: host and port ("127.0.0.1:8787", "service.example.com"). */
export async function serviceHost(): Promise<string> {
  return new URL(await serviceBase()).host;
}

export const ServicePath = {
  obtainLoginToken: "/obtain-login-token",
  exchangeKey: "/api/exchange-key",
  me: "/api/me",
  presets: "/api/presets",
  generate: "/api/generate",
  billing: "/dashboard/billing",
  presetEditor: "/dashboard/presets",
  discord: "/discord",
} as const;
