import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { errorReportNames } from "./support/analytics";
import { bridgeCalls, useBrowser, type PageOptions } from "./support/browser";
import { SERVICE_ORIGIN } from "./support/scriptedBridge";

const browser = useBrowser();

async function openSettings(options: Partial<PageOptions> = {}, { fakeClock = false } = {}): Promise<Page> {
  const page = await browser.open({
    label: "settings",
    ...options,
    beforeLoad: fakeClock ? (p) => p.clock.install() : undefined,
  });
  await page.locator('[data-view="settings"]').waitFor();
  // The start values are in once the version shows.
  await expect.poll(() => page.locator("footer").innerText()).toContain("Version 0.1.4");
  return page;
}

const button = (page: Page, name: string) => page.getByRole("button", { name, exact: true });
const header = (page: Page) => page.locator("header");
const badge = (page: Page) => page.locator("[data-badge]");

describe("header", () => {
  it.each([
    ["no account record", "Unsubscribed", "grey", undefined, null],
    ["a record without subscription", "Unsubscribed", "grey", { email: "ada@example.org" }, "ada@example.org"],
    ["active", "Orvik Pro", "green", { email: "a@x.org", subscription: { status: "active" } }, "a@x.org"],
    ["trialing", "Trialing", "blue", { email: "a@x.org", subscription: { status: "trialing" } }, "a@x.org"],
    ["past_due", "Past Due", "yellow", { email: "a@x.org", subscription: { status: "past_due" } }, "a@x.org"],
    ["paused", "Paused", "grey", { email: "a@x.org", subscription: { status: "paused" } }, "a@x.org"],
    ["canceled", "Canceled", "red", { email: "a@x.org", subscription: { status: "canceled" } }, "a@x.org"],
    ["an unknown status", "Unsubscribed", "grey", { email: "a@x.org", subscription: { status: "incomplete" } }, "a@x.org"],
  ])("with %s shows the badge %s", async (_, text, family, user, email) => {
    const page = await openSettings({ store: user ? { user } : {} });
    await expect.poll(() => badge(page).innerText()).toBe(text);
    expect(await badge(page).getAttribute("data-badge")).toBe(family);
    const shown = await header(page).innerText();
    if (email) expect(shown).toContain(email);
    else expect(shown.replace(/\s+/g, " ").trim()).toBe(`Settings ${text}`);
  });

  it("keeps the defaults of the start values when one cannot be read, and still shows the account", async () => {
    const page = await browser.open({
      label: "settings",
      failing: { "app.version": "no version" },
      store: { user: { email: "a@x.org", subscription: { status: "active" } }, screenShareInvisible: true },
    });
    await page.locator('[data-view="settings"]').waitFor();
    await expect.poll(() => bridgeCalls(page, "app.version")).toHaveLength(1);
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
    expect(await badge(page).innerText()).toBe("Orvik Pro");
    expect(await header(page).innerText()).toContain("a@x.org");
    expect(await page.getByRole("switch").getAttribute("aria-checked")).toBe("false");
    expect((await page.locator("footer span").innerText()).trim()).toBe("Version");
  });

  it("reads the account again when the panel says it changed and when the window takes the focus", async () => {
    const page = await openSettings();
    expect(await badge(page).innerText()).toBe("Unsubscribed");
    const storeUser = (user: unknown) => page.evaluate((u) => (window.__bridge.store.user = u), user);

    await storeUser({ email: "new@x.org", subscription: { status: "active" } });
    await page.evaluate(() => window.__orvik?.dispatch("account_changed", null));
    await expect.poll(() => badge(page).innerText()).toBe("Orvik Pro");
    expect(await header(page).innerText()).toContain("new@x.org");

    await storeUser({ email: "new@x.org", subscription: { status: "past_due" } });
    await page.evaluate(() => window.dispatchEvent(new FocusEvent("focus")));
    await expect.poll(() => badge(page).innerText()).toBe("Past Due");
  });

  it("uses the family at 10 % with a lighter text in the dark theme", async () => {
    const store = { user: { email: "a@x.org", subscription: { status: "active" } } };
    const look = async (page: Page) =>
      badge(page).evaluate((el) => [getComputedStyle(el).backgroundColor, getComputedStyle(el).color]);
    const light = await openSettings({ store, themePreference: "light" });
    await expect.poll(() => badge(light).innerText()).toBe("Orvik Pro");
    const dark = await openSettings({ store, themePreference: "dark" });
    await expect.poll(() => badge(dark).innerText()).toBe("Orvik Pro");
    await expect.poll(() => dark.evaluate(() => document.documentElement.dataset.theme)).toBe("dark");
    const [[lightBg, lightText], [darkBg, darkText]] = [await look(light), await look(dark)];
    expect(lightBg).not.toMatch(/\/ 0\.1\)$/);
    expect(darkBg).toMatch(/\/ 0\.1\)$/);
    const lightness = (color: string | undefined) => Number(/^oklch\(([\d.]+)/.exec(color ?? "")?.[1]);
    expect(lightness(darkText)).toBeGreaterThan(lightness(lightText));
  });
});

describe("rows", () => {
  it("chooses the theme through the shared dropdown, its menu right-aligned below the button", async () => {
    const page = await openSettings({ themePreference: "light" });
    const picker = page.locator('[data-picker="theme"]');
    await expect.poll(() => picker.getByRole("button").innerText()).toBe("Light");
    expect(await picker.evaluate((el) => el.getBoundingClientRect().width)).toBe(140);
    await picker.getByRole("button").click();
    const items = page.getByRole("menuitem");
    expect(await items.allInnerTexts()).toEqual(["System", "Light", "Dark"]);
    expect(await items.nth(1).locator('[aria-label="chosen"]').count()).toBe(1);
    const [menu, box] = await Promise.all([
      page.getByRole("menu").boundingBox(),
      picker.getByRole("button").boundingBox(),
    ]);
    expect(menu!.x + menu!.width).toBeCloseTo(box!.x + box!.width, 0);
    expect(menu!.y).toBeGreaterThanOrEqual(box!.y + box!.height);
    await items.nth(2).click();
    expect(await bridgeCalls(page, "set_theme_preference")).toEqual([{ theme: "dark" }]);
    await expect.poll(() => page.evaluate(() => document.documentElement.dataset.theme)).toBe("dark");
  });

  it("switches screen-share invisibility: stored, then applied; a failed command is reported and the switch stays", async () => {
    const page = await openSettings({ failing: { set_content_protection: "no window" } });
    const toggle = page.getByRole("switch", { name: "Enable screen share invisibility" });
    expect(await toggle.getAttribute("aria-checked")).toBe("false");
    await toggle.click();
    expect(await toggle.getAttribute("aria-checked")).toBe("true");
    await expect.poll(() => errorReportNames(page)).toEqual(["Error setting content protection"]);
    expect(await page.evaluate(() => window.__bridge.store.screenShareInvisible)).toBe(true);
    expect(await page.evaluate(() => window.__bridge.log.filter((e) => /store\.set|set_content_protection/.test(e)))).toEqual([
      "→store.set",
      "←store.set",
      "→set_content_protection",
      "←set_content_protection",
    ]);
    expect(await toggle.getAttribute("aria-checked")).toBe("true");
  });

  it("shows the switch disabled with its reason where the desktop cannot protect windows, keeping the stored value", async () => {
    const page = await openSettings({ contentProtectionSupported: false, store: { screenShareInvisible: true } });
    const toggle = page.getByRole("switch", { name: "Enable screen share invisibility" });
    await expect.poll(() => toggle.getAttribute("aria-checked")).toBe("true");
    expect(await toggle.isDisabled()).toBe(true);
    const body = await page.locator('[data-view="settings"]').innerText();
    expect(body).toContain("Not available on this desktop");
    expect(body).not.toContain("Make Orvik AI invisible to screen sharing and screenshots");
  });

  it("clears the history only on a second click within 5 s", async () => {
    const history = [{ prompt: "older", createdAt: 1 }];
    const page = await openSettings({ store: { promptHistory: history } }, { fakeClock: true });
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1_000);
    const stored = () => page.evaluate(() => window.__bridge.store.promptHistory);

    await button(page, "Clear History").click();
    expect(await button(page, "Are you sure?").count()).toBe(1);
    await page.clock.runFor(4_999);
    expect(await button(page, "Are you sure?").count()).toBe(1);
    await page.clock.runFor(1);
    await expect.poll(() => button(page, "Clear History").count()).toBe(1);
    expect(await stored()).toEqual(history);

    await button(page, "Clear History").click();
    await page.clock.runFor(4_000);
    await button(page, "Are you sure?").click();
    await expect.poll(() => stored()).toEqual([]);
    await expect.poll(() => button(page, "Clear History").count()).toBe(1);
  });

  it("signs out: the credential write is awaited before request_logout, then the window hides", async () => {
    const page = await openSettings({ store: { AuthCookies: "a; r" }, slow: { "store.set": 150 } });
    await page.evaluate(() => {
      window.orvik!.listen("request_logout", () => window.__bridge.log.push("event request_logout"));
    });
    await button(page, "Sign Out").click();
    await expect.poll(() => page.evaluate(() => window.__bridge.log.filter((e) => /store\.set|event\.broadcast|window\.hide/.test(e)))).toEqual([
      "→store.set",
      "←store.set",
      "→event.broadcast",
      "←event.broadcast",
      "→window.hide",
      "←window.hide",
    ]);
    await expect.poll(() => page.evaluate(() => window.__bridge.log.includes("event request_logout"))).toBe(true);
    expect(await page.evaluate(() => window.__bridge.store.AuthCookies)).toBe("");
  });

  it.each([
    ["the credential write fails: nothing else happens", { "store.set": "disk full" }, ["store.set"]],
    ["hiding fails: the credential is still gone", { "window.hide": "no window" }, ["store.set", "event.broadcast", "window.hide"]],
  ])("signs out when %s", async (_, failing, expected) => {
    const page = await openSettings({ store: { AuthCookies: "a; r" }, failing });
    await button(page, "Sign Out").click();
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
    const calls = await page.evaluate(() =>
      window.__bridge.calls.map((c) => c.cmd).filter((c) => ["store.set", "event.broadcast", "window.hide"].includes(c)),
    );
    expect(calls).toEqual(expected);
    expect(await errorReportNames(page)).toEqual([]);
  });
});

describe("keyboard and footer", () => {
  it.each([
    ["Control+q", 1],
    ["Control+w", 1],
    ["Meta+w", 1],
    ["Control+Shift+Q", 0],
    ["q", 0],
  ])("%s sends hide_settings_window %i time(s), ahead of the page's own handlers", async (keys, expected) => {
    const page = await openSettings();
    await page.evaluate(() => {
      window.addEventListener("keydown", () => window.__bridge.log.push("page handler"));
    });
    await page.keyboard.press(keys);
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(await bridgeCalls(page, "hide_settings_window")).toHaveLength(expected);
    const reached = await page.evaluate(() => window.__bridge.log.filter((e) => e === "page handler").length);
    // Ctrl+Shift+Q also sends the Control and Shift key-downs themselves.
    if (expected) expect(reached).toBe(keys.split("+").length - 1);
  });

  it("hides on Escape as the panel does, but an Escape that closes the theme menu keeps the window", async () => {
    const page = await openSettings();
    await page.locator('[data-picker="theme"]').getByRole("button").click();
    await page.getByRole("menu").waitFor();
    await page.keyboard.press("Escape");
    await page.getByRole("menu").waitFor({ state: "detached" });
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(await bridgeCalls(page, "hide_settings_window")).toHaveLength(0);
    await page.keyboard.press("Escape");
    await expect.poll(() => bridgeCalls(page, "hide_settings_window")).toHaveLength(1);
  });

  it("hides through the window shell when hide_settings_window fails, and reports it", async () => {
    const page = await openSettings({ failing: { hide_settings_window: "gone" } });
    await page.keyboard.press("Control+w");
    await expect.poll(() => bridgeCalls(page, "window.hide")).toHaveLength(1);
    expect(await errorReportNames(page)).toEqual(["Error hiding settings window"]);
  });

  it("shows the version and opens the service's home page from its link, named by host and port", async () => {
    const page = await openSettings();
    const link = page.locator("footer a");
    expect(await link.innerText()).toBe("127.0.0.1:9");
    expect(await link.evaluate((el) => getComputedStyle(el).textDecorationLine)).toBe("underline");
    await link.click();
    expect(await bridgeCalls(page, "opener.open_url")).toEqual([{ url: SERVICE_ORIGIN }]);
    expect(await page.locator("footer").innerText()).toMatch(/^Version 0\.1\.4/);
  });
});
