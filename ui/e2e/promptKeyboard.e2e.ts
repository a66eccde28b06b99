import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { useBrowser } from "./support/browser";
import { openPromptView, promptBox, settle, summon } from "./support/panel";

const browser = useBrowser();

const HISTORY = [
  { prompt: "newest", createdAt: 3 },
  { prompt: "middle", createdAt: 2 },
  { prompt: "oldest", createdAt: 1 },
];

async function panel(): Promise<Page> {
  const page = await openPromptView(browser, {
    store: { promptHistory: HISTORY },
    service: { "/api/generate": { body: "An answer." } },
  });
  await summon(page);
  return page;
}

const text = (page: Page) => promptBox(page).inputValue();
const generateRequests = (page: Page) =>
  page.evaluate(() => window.__bridge.requests.filter((request) => request.path === "/api/generate").length);

async function pressAll(page: Page, keys: string[]): Promise<string[]> {
  const seen: string[] = [];
  for (const key of keys) {
    await page.keyboard.press(key);
    seen.push(await text(page));
  }
  return seen;
}

describe("sending", () => {
  it("Enter sends without a line break; Shift+Enter breaks the line", async () => {
    const page = await panel();
    await page.keyboard.type("first line");
    await page.keyboard.press("Shift+Enter");
    await page.keyboard.type("second");
    expect(await text(page)).toBe("first line\nsecond");
    await page.keyboard.press("Enter");
    await page.locator("[data-answer]").waitFor();
    expect(await page.evaluate(() => JSON.parse(window.__bridge.requests.at(-1)!.body!).prompt)).toBe(
      "first line\nsecond",
    );
    expect(await text(page)).toBe("");
  });

  it("Enter on a blank prompt sends nothing and the send button stays disabled", async () => {
    const page = await panel();
    await page.keyboard.type("   ");
    await page.keyboard.press("Enter");
    await settle(page);
    expect(await generateRequests(page)).toBe(0);
    expect(await text(page)).toBe("   ");
    expect(await page.getByRole("button", { name: "Send" }).isDisabled()).toBe(true);
  });
});

describe("history browsing", () => {
  it("walks from the newest to the oldest entry and back to the empty box", async () => {
    const page = await panel();
    expect(await pressAll(page, ["ArrowUp", "ArrowUp", "ArrowUp", "ArrowUp"])).toEqual([
      "newest",
      "middle",
      "oldest",
      "oldest",
    ]);
    expect(await pressAll(page, ["ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown"])).toEqual([
      "middle",
      "newest",
      "",
      "",
    ]);
  });

  it("leaves the arrows to the caret on other lines", async () => {
    const page = await panel();
    await page.keyboard.type("one");
    await page.keyboard.press("Shift+Enter");
    await page.keyboard.type("two");
    await page.keyboard.press("ArrowUp");
    expect(await text(page)).toBe("one\ntwo");
    const caret = await promptBox(page).evaluate((box: HTMLTextAreaElement) => box.selectionStart);
    expect(caret).toBeLessThanOrEqual(3);
    // Now on the first line: the next Arrow Up browses, saving the unsent text.
    await page.keyboard.press("ArrowUp");
    expect(await text(page)).toBe("newest");
    await page.keyboard.press("ArrowDown");
    expect(await text(page)).toBe("one\ntwo");
    // A non-empty box that is not browsing leaves Arrow Down to the caret.
    await promptBox(page).evaluate((box: HTMLTextAreaElement) => box.setSelectionRange(0, 0));
    await page.keyboard.press("ArrowDown");
    expect(await text(page)).toBe("one\ntwo");
  });

  it("ends browsing at an edit and returns to the edited text", async () => {
    const page = await panel();
    await page.keyboard.type("draft");
    expect(await pressAll(page, ["ArrowUp", "ArrowUp"])).toEqual(["newest", "middle"]);
    await page.keyboard.type("!");
    expect(await text(page)).toBe("middle!");
    expect(await pressAll(page, ["ArrowUp", "ArrowDown", "ArrowDown"])).toEqual(["newest", "middle!", "middle!"]);
  });

  it("starts again after an answer and after a hide", async () => {
    const page = await panel();
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("Enter");
    await page.locator("[data-answer]").waitFor();
    await promptBox(page).focus();
    expect(await pressAll(page, ["ArrowUp"])).toEqual(["newest"]);
    await page.evaluate(() => window.__orvik!.dispatch("window_hidden", null));
    await summon(page);
    expect(await text(page)).toBe("");
    expect(await pressAll(page, ["ArrowDown", "ArrowUp"])).toEqual(["", "newest"]);
  });
});

it("grows with its content up to 120 px, then scrolls", async () => {
  const page = await panel();
  const height = () => promptBox(page).evaluate((box) => box.getBoundingClientRect().height);
  const one = await height();
  await page.keyboard.type("a");
  for (let i = 0; i < 3; i++) await page.keyboard.press("Shift+Enter");
  const four = await height();
  expect(four).toBeGreaterThan(one * 3);
  for (let i = 0; i < 10; i++) await page.keyboard.press("Shift+Enter");
  expect(await height()).toBe(120);
  expect(await promptBox(page).evaluate((box) => box.scrollHeight > box.clientHeight)).toBe(true);
  await promptBox(page).fill("short");
  expect(await height()).toBe(one);
});

describe("focus when the prompt view appears", () => {
  it.each([
    [true, "Prompt"],
    [false, null],
  ])("with the panel shown = %s the focused element is %s", async (visible, focused) => {
    const page = await openPromptView(browser, { visible });
    await expect
      .poll(() => page.evaluate(() => window.__bridge.calls.some((call) => call.cmd === "window.is_visible")))
      .toBe(true);
    await settle(page);
    expect(await page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? null)).toBe(focused);
  });
});
