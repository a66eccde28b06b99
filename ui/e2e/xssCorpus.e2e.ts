import { readFileSync } from "node:fs";
import path from "node:path";
import type { Page } from "playwright-core";
import { expect, it } from "vitest";
import { useBrowser } from "./support/browser";
import { openPromptView, promptBox, summon } from "./support/panel";

const browser = useBrowser();

const corpus = JSON.parse(readFileSync(path.join(import.meta.dirname, "fixtures/xssPayloads.json"), "utf8")) as {
  source: string;
  payloads: string[];
};

// A 1×1 transparent PNG for allowed remote images, so nothing leaves the machine.
const PIXEL = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=",
  "base64",
);

/** Runs in the page before it loads: records script that runs and every answer state that is unsafe. */
function watch(): void {
  const fired: string[] = [];
  const unsafe: string[] = [];
  (window as unknown as { __xss: unknown }).__xss = { fired, unsafe };
  for (const name of ["alert", "confirm", "prompt", "print"] as const) {
    (window as unknown as Record<string, unknown>)[name] = () => fired.push(name);
  }
  const TAGS = new Set([
    "P", "BR", "HR", "H1", "H2", "H3", "H4", "H5", "H6", "BLOCKQUOTE", "PRE", "CODE", "UL", "OL", "LI",
    "INPUT", "EM", "STRONG", "DEL", "A", "IMG", "TABLE", "THEAD", "TBODY", "TR", "TH", "TD",
  ]);
  const URL_ATTRIBUTES = new Set(["href", "src", "action", "formaction", "xlink:href", "background", "poster", "data", "srcdoc", "srcset"]);
  const SAFE_URL = /^(?:https?|mailto):/i;
  const check = (element: Element) => {
    if (!TAGS.has(element.tagName)) unsafe.push(`element ${element.tagName}`);
    for (const { name, value } of Array.from(element.attributes)) {
      const lower = name.toLowerCase();
      if (lower.startsWith("on")) unsafe.push(`handler ${name}`);
      else if (URL_ATTRIBUTES.has(lower) && !SAFE_URL.test(value.trim())) unsafe.push(`${name}=${value}`);
      else if (lower === "style" || lower === "id" || lower === "name") unsafe.push(`${name}=${value}`);
      else if (lower === "class" && !(element.tagName === "CODE" && /^language-[\w#+.-]+$/.test(value))) {
        unsafe.push(`class=${value}`);
      }
      else if (element.tagName === "INPUT" && lower === "type" && value !== "checkbox") unsafe.push(`input ${value}`);
    }
  };
  const scan = (root: Element) => {
    for (const element of Array.from(root.querySelectorAll("*"))) check(element);
  };
  new MutationObserver((records) => {
    for (const record of records) {
      const answer = (record.target as Element).closest?.("[data-answer]") ??
        (record.target instanceof Element ? record.target.querySelector("[data-answer]") : null);
      if (answer) scan(answer);
    }
  }).observe(document, { subtree: true, childList: true, attributes: true });
}

async function send(page: Page, payload: string) {
  await page.evaluate((body) => window.__bridge.reply("/api/generate", { body, chunkSize: 5 }), payload);
  await promptBox(page).fill(`payload ${payload.length}`);
  await page.keyboard.press("Enter");
  await page.getByRole("button", { name: "Send" }).locator("svg[aria-hidden]").waitFor();
}

it(
  `renders ${corpus.payloads.length} XSS payloads without running script or keeping unsafe markup`,
  async () => {
    expect(corpus.payloads.length).toBeGreaterThanOrEqual(100);
    const external: string[] = [];
    const page = await openPromptView(browser, {
      bypassCsp: true,
      beforeLoad: async (page) => {
        await page.addInitScript(watch);
        await page.route(
          (url) => url.hostname !== "127.0.0.1",
          (route) => {
            external.push(`${route.request().resourceType()} ${route.request().url()}`);
            return route.fulfill({ status: 200, contentType: "image/png", body: PIXEL });
          },
        );
      },
    });
    await summon(page);
    for (const payload of corpus.payloads) {
      await send(page, payload);
      const state = await page.evaluate(() => (window as unknown as { __xss: { fired: string[]; unsafe: string[] } }).__xss);
      expect({ payload, ...state }).toEqual({ payload, fired: [], unsafe: [] });
    }
    // Let late handlers (timers, media errors, focus) have their chance.
    await page.locator("[data-answer]").evaluate(() => new Promise((resolve) => setTimeout(resolve, 500)));
    expect(await page.evaluate(() => (window as unknown as { __xss: { fired: string[] } }).__xss.fired)).toEqual([]);
    // Only allowed https images may reach the network.
    expect(external.every((request) => /^image https:\/\//.test(request))).toBe(true);
  },
  240_000,
);
