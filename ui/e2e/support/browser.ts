// Debian's Chromium driven by playwright-core, one browser per test file.

import { chromium, type Browser, type Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, expect } from "vitest";
import { installScriptedBridge, type BridgeScript } from "./scriptedBridge";
import { serveDist, type StaticServer } from "./staticServer";

const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export interface PageOptions extends BridgeScript {
  colorScheme?: "light" | "dark";
}

/** Opens the built page per test with a scripted bridge; checks each test left no page errors. */
export function useBrowser() {
  let browser: Browser;
  let server: StaticServer;
  let pageErrors: string[] = [];
  const pages: Page[] = [];

  beforeAll(async () => {
    server = await serveDist();
    // launch() gives each browser a fresh temporary profile.
    browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: CHROMIUM_ARGS });
  });

  afterAll(async () => {
    await browser?.close();
    await server?.close();
  });

  afterEach(async () => {
    for (const page of pages.splice(0)) {
      const violations = await page.evaluate(() => window.__bridge.violations);
      await page.context().close();
      expect(violations).toEqual([]);
    }
    expect(pageErrors).toEqual([]);
    pageErrors = [];
  });

  return {
    async open({ colorScheme = "light", ...script }: PageOptions): Promise<Page> {
      const context = await browser.newContext({ viewport: { width: 550, height: 300 }, colorScheme });
      const page = await context.newPage();
      page.on("pageerror", (error) => pageErrors.push(error.message));
      page.on("console", (message) => {
        if (message.type() === "error") pageErrors.push(message.text());
      });
      await page.addInitScript(installScriptedBridge, script);
      pages.push(page);
      await page.goto(`${server.origin}/`);
      return page;
    },
  };
}

export function bridgeCalls(page: Page, cmd: string): Promise<Record<string, unknown>[]> {
  return page.evaluate(
    (name) => window.__bridge.calls.filter((call) => call.cmd === name).map((call) => call.args),
    cmd,
  );
}
