// Opening the prompt panel in its states, and summoning it, for browser tests.

import type { Page } from "playwright-core";
import type { PageOptions } from "./browser";

export const SIGNED_IN = { AuthCookies: "auth-1; refresh-1" };

export const QUICK_QUESTION = { pid: 1, name: "code", window_id: "42", selected_text: "", is_input_focused: false };
export const INSERT = { pid: 1, name: "gedit", window_id: "7", selected_text: "", is_input_focused: true };

type Opener = { open(options: PageOptions): Promise<Page> };

/** The panel signed in and showing its prompt view. */
export async function openPromptView(browser: Opener, options: Partial<PageOptions> = {}): Promise<Page> {
  const page = await browser.open({ label: "main", ...options, store: { ...SIGNED_IN, ...options.store } });
  await page.locator('[data-panel-view="prompt"]').waitFor();
  return page;
}

export async function summon(page: Page, payload: Record<string, unknown> = QUICK_QUESTION): Promise<void> {
  // The panel focuses its prompt box 100 ms after a summon. The box may hold the focus
  // already (the view focuses it when it appears), so without the blur the wait below could
  // end before that timer, which would then take the focus from whatever the test does next.
  await page.evaluate((event) => {
    (document.activeElement as HTMLElement | null)?.blur();
    window.__orvik!.dispatch("app_focused", event);
  }, payload);
  await page.waitForFunction(() => document.activeElement?.getAttribute("aria-label") === "Prompt");
}

export const promptBox = (page: Page) => page.getByRole("textbox", { name: "Prompt" });

/** The panel's container (the frame of its current view). */
export const container = (page: Page) => page.locator('[data-view="main"] > div').first();

/** Lets pending tasks of the page run (bridge answers, events). */
export function settle(page: Page): Promise<unknown> {
  return page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 20)));
}
