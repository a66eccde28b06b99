import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { bridgeCalls, useBrowser } from "./support/browser";
import { container, INSERT, openPromptView, promptBox, settle, summon } from "./support/panel";

const browser = useBrowser();

const pickerButton = (page: Page, picker: string) => page.locator(`[data-picker="${picker}"] > button`);
const menu = (page: Page) => page.getByRole("menu");
const activeItem = (page: Page) => page.locator('[role="menuitem"][data-focus]').textContent();
const resizes = async (page: Page) => (await bridgeCalls(page, "resize_window")).map((args) => args.height);
const containerHeight = (page: Page) => container(page).evaluate((frame) => frame.getBoundingClientRect().height);
const focusedPicker = (page: Page) =>
  page.evaluate(() => document.activeElement?.closest("[data-picker]")?.getAttribute("data-picker") ?? null);
/** A closed menu hands the focus back to its button a frame later, not at once. */
const focusBackOn = (page: Page, picker: string) => expect.poll(() => focusedPicker(page), { timeout: 5_000 }).toBe(picker);
const promptFocused = (page: Page) => page.evaluate(() => document.activeElement?.getAttribute("aria-label") === "Prompt");
/** After a choice the prompt box has the focus, and keeps it past the menu's own hand-back. */
const focusInPromptBox = async (page: Page) => {
  await expect.poll(() => promptFocused(page), { timeout: 5_000 }).toBe(true);
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  expect(await promptFocused(page)).toBe(true);
};

const PRESETS = [
  { id: 1, name: "Proofread", prompt: "Proofread this:" },
  { id: 2, name: "A preset whose name is far too long to fit into the menu at all", prompt: "Long" },
];

describe("menu keyboard", () => {
  it("moves with arrows, Home, End, Page keys and typed letters, and chooses with Enter", async () => {
    const page = await openPromptView(browser);
    await pickerButton(page, "model").focus();
    await page.keyboard.press("Enter");
    await menu(page).waitFor();
    const walk: (string | null)[] = [await activeItem(page)];
    for (const key of ["ArrowDown", "ArrowDown", "End", "ArrowUp", "Home", "PageDown", "PageUp", "g"]) {
      await page.keyboard.press(key);
      walk.push(await activeItem(page));
    }
    expect(walk).toEqual([
      "Auto",
      "GPT-5 Mini",
      "GPT-4.1 Mini",
      "Gemini 2.5 Flash",
      "GPT-4o Mini",
      "Auto",
      "Gemini 2.5 Flash",
      "Auto",
      "GPT-5 Mini",
    ]);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await menu(page).waitFor({ state: "detached" });
    expect(await pickerButton(page, "model").textContent()).toBe("GPT-4.1 Mini");
    await focusInPromptBox(page);
  });

  it("chooses with Space and closes on Tab", async () => {
    const page = await openPromptView(browser);
    await summon(page, INSERT);
    await pickerButton(page, "action").focus();
    await page.keyboard.press("Space");
    await menu(page).waitFor();
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Space");
    await menu(page).waitFor({ state: "detached" });
    expect(await pickerButton(page, "action").textContent()).toBe("Quick Question");
    await focusInPromptBox(page);
    await pickerButton(page, "action").focus();
    await page.keyboard.press("Enter");
    await menu(page).waitFor();
    await page.keyboard.press("Tab");
    await menu(page).waitFor({ state: "detached" });
  });

  it("hands the focus to the prompt box after a choice made with the mouse, so Enter sends", async () => {
    const page = await openPromptView(browser);
    await summon(page, INSERT);
    await pickerButton(page, "action").click();
    await page.getByRole("menuitem", { name: "Quick Question" }).click();
    await menu(page).waitFor({ state: "detached" });
    await focusInPromptBox(page);
    await page.keyboard.type("hello");
    await page.keyboard.press("Enter");
    expect(await menu(page).count()).toBe(0);
    expect(await promptBox(page).inputValue()).toBe("hello");
  });

  it("closes only the menu on Escape; a second Escape hides the panel", async () => {
    const page = await openPromptView(browser);
    await pickerButton(page, "preset").click();
    await menu(page).waitFor();
    await page.keyboard.press("Escape");
    await menu(page).waitFor({ state: "detached" });
    await settle(page);
    expect(await bridgeCalls(page, "hide_window")).toEqual([]);
    await focusBackOn(page, "preset");
    await page.keyboard.press("Escape");
    await settle(page);
    expect(await bridgeCalls(page, "hide_window")).toEqual([{}]);
  });
});

describe("pickers", () => {
  it("shows the models under their header, at most 192 px wide, with the chosen one checked", async () => {
    const page = await openPromptView(browser);
    await pickerButton(page, "model").click();
    expect(await menu(page).locator("[data-menu-header]").textContent()).toBe("Models");
    expect(await menu(page).getByRole("menuitem").allTextContents()).toEqual([
      "Auto",
      "GPT-5 Mini",
      "GPT-4.1 Mini",
      "GPT-4o Mini",
      "Gemini 2.5 Flash",
    ]);
    expect(await menu(page).getByRole("menuitem", { name: "Auto" }).getByLabel("chosen").count()).toBe(1);
    const box = (await menu(page).boundingBox())!;
    expect(box.width).toBeLessThanOrEqual(192);
    // The menu fits into the room the window grows by.
    const frame = (await container(page).boundingBox())!;
    expect(box.y + box.height).toBeLessThanOrEqual(frame.y + frame.height + 120);
  });

  it("offers Insert only when an input had the focus, with a tooltip otherwise", async () => {
    const page = await openPromptView(browser);
    await summon(page);
    expect(await pickerButton(page, "action").textContent()).toBe("Quick Question");
    await pickerButton(page, "action").click();
    expect(await menu(page).locator("[data-menu-header]").count()).toBe(0);
    const insert = menu(page).getByRole("menuitem", { name: "Insert" });
    expect(await insert.getAttribute("aria-disabled")).toBe("true");
    expect(await insert.getAttribute("title")).toBe("Insert unavailable - no focused input");
    await insert.click({ force: true });
    await page.keyboard.press("Escape");
    expect(await pickerButton(page, "action").textContent()).toBe("Quick Question");

    await summon(page, { ...INSERT, is_input_focused: undefined });
    expect(await pickerButton(page, "action").textContent()).toBe("Insert");
    await pickerButton(page, "action").click();
    expect(await menu(page).getByRole("menuitem", { name: "Insert" }).getAttribute("aria-disabled")).toBeNull();
  });

  it("offers to create presets when there are none", async () => {
    const page = await openPromptView(browser);
    await pickerButton(page, "preset").click();
    expect(await menu(page).textContent()).toContain("No prompt presets found. Create one.");
    await menu(page).getByRole("button", { name: "Create one." }).click();
    await settle(page);
    expect(await bridgeCalls(page, "opener.open_url")).toEqual([{ url: "http://127.0.0.1:9/dashboard/presets" }]);
  });

  it("lists presets 160-280 px wide, refreshes them in place and applies the chosen one", async () => {
    const page = await openPromptView(browser, {
      service: { "/api/presets": [{ json: { presets: PRESETS.slice(0, 1) } }, { json: { presets: PRESETS } }] },
    });
    await pickerButton(page, "preset").click();
    const width = async () => (await menu(page).boundingBox())!.width;
    expect(await menu(page).getByRole("menuitem").allTextContents()).toEqual(["Proofread"]);
    expect(await width()).toBe(160);
    await menu(page).getByRole("button", { name: "Refresh presets" }).click();
    await expect.poll(() => menu(page).getByRole("menuitem").count()).toBe(2);
    expect(await width()).toBe(280);
    const long = menu(page).getByRole("menuitem").nth(1).locator("span");
    expect(await long.evaluate((label) => label.scrollWidth > label.clientWidth)).toBe(true);
    await menu(page).getByRole("menuitem", { name: "Proofread" }).click();
    expect(await promptBox(page).inputValue()).toBe("Proofread this:");
    expect(await pickerButton(page, "preset").textContent()).toBe("Presets");
  });
});

describe("window height", () => {
  it("sends the container's height once per change, with 120 px more while a menu is open", async () => {
    const page = await openPromptView(browser);
    await summon(page);
    await settle(page);
    const base = await containerHeight(page);
    expect((await resizes(page)).at(-1)).toBe(base);
    expect((await bridgeCalls(page, "resize_window")).every((args) => args.width === 550)).toBe(true);
    const before = (await resizes(page)).length;

    await page.keyboard.type("a short prompt");
    await settle(page);
    expect(await resizes(page)).toHaveLength(before);

    for (const picker of ["model", "preset", "action"]) {
      await pickerButton(page, picker).click();
      await settle(page);
      expect((await resizes(page)).at(-1)).toBe(base + 120);
      await page.keyboard.press("Escape");
      await settle(page);
      expect((await resizes(page)).at(-1)).toBe(base);
    }
    expect(await resizes(page)).toHaveLength(before + 6);

    await promptBox(page).focus();
    for (let i = 0; i < 3; i++) await page.keyboard.press("Shift+Enter");
    await settle(page);
    expect((await resizes(page)).at(-1)).toBe(await containerHeight(page));
    expect(await containerHeight(page)).toBeGreaterThan(base);
  });

  it("follows the answer as it grows, up to the answer area's limit", async () => {
    const page = await openPromptView(browser, {
      service: { "/api/generate": { body: Array.from({ length: 40 }, (_, i) => `Line ${i}.`).join("\n\n"), chunkSize: 20, chunkDelayMs: 50 } },
    });
    await summon(page);
    await page.keyboard.type("long answer please");
    await page.keyboard.press("Enter");
    await page.getByRole("button", { name: "Send" }).locator("svg[aria-hidden]").waitFor();
    await settle(page);
    const heights = await resizes(page);
    expect(new Set(heights).size).toBeGreaterThan(3);
    expect(heights.at(-1)).toBe(await containerHeight(page));
    expect(await page.locator("[data-answer-area]").evaluate((area) => area.getBoundingClientRect().height)).toBe(192);
  });

  it("does not resize for an error alone", async () => {
    const page = await openPromptView(browser, {
      service: { "/api/generate": { status: 402, json: { message: "Out of credits", type: "BILLING" } } },
    });
    await summon(page);
    await page.keyboard.type("x");
    await settle(page);
    const before = await resizes(page);
    await page.keyboard.press("Enter");
    await page.locator("[data-error]").waitFor();
    await settle(page);
    expect(await resizes(page)).toEqual(before);
  });
});
