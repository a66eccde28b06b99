// Usage analytics and error reports, posted through the native HTTP facility.
// Reporting never affects the application: every failure of a send is swallowed,
// nothing is retried, queued or shown.

import { app, type AppConfig } from "../../bridge/app";
import { httpFetch } from "../../bridge/http";
import { requestValues } from "./requestValues";
import { customEventBody, errorBody, pageViewBody, type Metadata } from "./wireFormat";

type ReportKind = "" | "custom" | "error";

function underAutomation(config: AppConfig): boolean {
  return config.automation === true || navigator.webdriver === true;
}

export class AnalyticsClient {
  #loadConfig: () => Promise<AppConfig>;
  #config: Promise<AppConfig> | null = null;

  constructor(loadConfig: () => Promise<AppConfig>) {
    this.#loadConfig = loadConfig;
  }

  /** Sends a page view; returns at once. */
  pageView(page: string, meta: Metadata): void {
    this.#post("", (config) =>
      pageViewBody(requestValues(), page, meta, config.analyticsProject),
    ).catch(ignoreFailure);
  }

  /** Sends a custom event and resolves once it is sent or has failed; never rejects. */
  async event(name: string, meta?: Metadata): Promise<void> {
    try {
      await this.#post(
        "custom",
        (config) => customEventBody(requestValues(), name, meta, config.analyticsProject),
        underAutomation,
      );
    } catch {
      ignoreFailure();
    }
  }

  /** Sends an error report; returns at once. */
  error(name: string, message: string): void {
    this.#post("error", (config) =>
      errorBody(requestValues(), window.location.pathname, name, message, config.analyticsProject),
    ).catch(ignoreFailure);
  }

  #configuration(): Promise<AppConfig> {
    if (!this.#config) {
      const pending = this.#loadConfig();
      this.#config = pending;
      // A failed read is asked again at the next send instead of disabling the client.
      pending.catch(() => {
        if (this.#config === pending) this.#config = null;
      });
    }
    return this.#config;
  }

  async #post(
    kind: ReportKind,
    body: (config: AppConfig) => string,
    skip?: (config: AppConfig) => boolean,
  ): Promise<void> {
    const config = await this.#configuration();
    if (skip?.(config)) return;
    const base = config.analyticsUrl.replace(/\/+$/, "");
    const response = await httpFetch(`${base}/${kind}`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: body(config),
    });
    // The answer is never read; release the transfer.
    await response.body.cancel();
  }
}

function ignoreFailure(): void {
  // Analytics failures have no effect by design (no retry, no log, no message).
}

let instance: AnalyticsClient | null = null;

/** Creates this page's client; creating it again answers the existing one. */
export function createAnalytics(
  loadConfig: () => Promise<AppConfig> = () => app.config(),
): AnalyticsClient {
  instance ??= new AnalyticsClient(loadConfig);
  return instance;
}

export function trackPageView(page: string, meta: Metadata): void {
  instance?.pageView(page, meta);
}

export function trackEvent(name: string, meta?: Metadata): Promise<void> {
  return instance ? instance.event(name, meta) : Promise.resolve();
}

export function reportError(name: string, message: string): void {
  instance?.error(name, message);
}
