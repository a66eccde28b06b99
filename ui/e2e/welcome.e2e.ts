import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { analyticsSends, errorReportNames } from "./support/analytics";
import { bridgeCalls, useBrowser, type PageOptions } from "./support/browser";

const browser = useBrowser();

async function openWelcome(options: Partial<PageOptions> = {}, { fakeClock = false } = {}): Promise<Page> {
  const page = await browser.open({
    label: "welcome",
    ...options,
    beforeLoad: fakeClock ? (p) => p.clock.install() : undefined,
  });
  // The welcome window's own size.
  await page.setViewportSize({ width: 700, height: 600 });
  await page.locator('[data-view="welcome"]').waitFor();
  if (fakeClock) {
    // From here on no timer fires unless the test moves the clock.
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1_000);
  }
  return page;
}

const button = (page: Page, name: string) => page.getByRole("button", { name, exact: true });
const footerText = (page: Page) => page.locator("footer").innerText();
const marks = (page: Page) =>
  page.locator("[data-mark]").evaluateAll((els) => els.map((el) => el.getAttribute("data-mark")));

async function next(page: Page, name: string) {
  await button(page, name).click();
}

describe("steps", () => {
  it("walks the four steps with their texts, progress marks, Back and Next", async () => {
    const page = await openWelcome();
    const steps = [
      {
        texts: ["Welcome to Orvik AI!", "Your desktop assistant that brings AI to every application on your computer."],
        back: false,
        next: "Get Started",
        marks: ["current", "later", "later", "later"],
      },
      {
        texts: [
          "How to Use Orvik AI",
          "Quick Access",
          "Press Ctrl + J from any application to open Orvik AI",
          "Context Awareness",
          "Orvik AI understands what app you're using and can see your screen for better assistance",
          "Text Selection & Replacement",
          "Select text before opening Orvik AI to have it replaced or improved automatically",
        ],
        back: true,
        next: "Continue",
        marks: ["done", "current", "later", "later"],
      },
      {
        texts: ["Permissions", "Accessibility Permission", "Required for core functionality", "Screen Recording Permission"],
        back: true,
        next: "Continue",
        marks: ["done", "done", "current", "later"],
      },
      {
        texts: [
          "You're All Set!",
          "Orvik AI is ready to assist you. Remember to press Ctrl + J from any application to get started.",
        ],
        back: true,
        next: null,
        marks: ["done", "done", "done", "current"],
      },
    ];
    for (const [index, step] of steps.entries()) {
      const body = await page.locator('[data-view="welcome"]').innerText();
      for (const text of step.texts) expect(body.replace(/\s+/g, " ")).toContain(text);
      expect(await footerText(page)).toMatch(new RegExp(`^Step ${index + 1} of 4`));
      expect(await marks(page)).toEqual(step.marks);
      expect(await button(page, "Back").count()).toBe(step.back ? 1 : 0);
      for (const name of ["Get Started", "Continue"]) {
        expect(await button(page, name).count(), `${name} on step ${index + 1}`).toBe(step.next === name ? 1 : 0);
      }
      if (step.next) await next(page, step.next);
    }
    // Back walks down to the first step and no further.
    for (let step = 4; step > 1; step--) await button(page, "Back").click();
    expect(await footerText(page)).toMatch(/^Step 1 of 4/);

    const width = (state: string) =>
      page.locator(`[data-mark="${state}"]`).first().evaluate((el) => getComputedStyle(el).width);
    // The marks take 300 ms to reach their new width.
    await expect.poll(async () => [await width("current"), await width("later")]).toEqual(["24px", "6px"]);
    expect(await page.locator("h1").evaluate((el) => getComputedStyle(el).fontSize)).toBe("52.5px");
    expect(await page.locator('img[src="/logo.svg"]').getAttribute("alt")).toBe("");
  });

  it("shows the step-2 badge and key caps with this build's shortcut", async () => {
    const page = await openWelcome();
    await next(page, "Get Started");
    expect(await page.locator("kbd").innerText()).toBe("Ctrl + J");
    // The chord's keys one above the other in the small badge.
    expect(await page.locator("li > span").first().innerText()).toBe("Ctrl\nJ");
  });
});

describe("permissions step", () => {
  async function toPermissions(page: Page) {
    await next(page, "Get Started");
    await next(page, "Continue");
  }
  const card = (page: Page, name: string) => page.locator(`[data-permission="${name}"]`);
  const checks = (page: Page) => bridgeCalls(page, "check_accessibility_permissions").then((c) => c.length);

  it("keeps Next disabled with a tooltip until a poll sees Accessibility, whatever Screen Recording says", async () => {
    const page = await openWelcome({ accessibility: false, screenRecording: true }, { fakeClock: true });
    await toPermissions(page);
    await expect.poll(() => card(page, "screen-recording").getAttribute("data-granted")).toBe("true");
    expect(await card(page, "accessibility").getAttribute("data-granted")).toBe("false");
    expect(await card(page, "accessibility").getByRole("button").innerText()).toBe("Enable");
    // A state, not a button that cannot be pressed.
    expect(await card(page, "screen-recording").locator("[data-permission-state]").innerText()).toBe("Enabled");
    expect(await card(page, "screen-recording").getByRole("button").count()).toBe(0);
    expect(await card(page, "screen-recording").innerText()).not.toContain("Optional");

    const continueButton = button(page, "Continue");
    expect(await continueButton.isDisabled()).toBe(true);
    const tooltip = page.getByRole("tooltip");
    // The pointer still rests where the previous step's Continue was clicked.
    await page.mouse.move(5, 5);
    await expect.poll(() => tooltip.isVisible()).toBe(false);
    await continueButton.hover({ force: true });
    await expect.poll(() => tooltip.isVisible()).toBe(true);
    expect(await tooltip.innerText()).toBe("Please enable accessibility permission to continue");

    // Granted elsewhere: the next poll turns the card green, no click in the window.
    await page.evaluate(() => (window.__bridge.permissions.accessibility = true));
    await page.clock.runFor(2_000);
    await expect.poll(() => card(page, "accessibility").getAttribute("data-granted")).toBe("true");
    expect(await card(page, "accessibility").locator("[data-permission-state]").innerText()).toBe("Enabled");
    expect(await continueButton.isEnabled()).toBe(true);
  });

  it("shows the Optional tag and note only while Screen Recording is missing; Next is enabled without it", async () => {
    const page = await openWelcome({ accessibility: true, screenRecording: false });
    await toPermissions(page);
    await expect.poll(() => card(page, "accessibility").getAttribute("data-granted")).toBe("true");
    const text = await card(page, "screen-recording").innerText();
    expect(text).toContain("Optional");
    expect(text).toContain("Can be toggled anytime later in the app");
    expect(await button(page, "Continue").isEnabled()).toBe(true);

    // Both green: the tag and note go, and nothing on the step moves.
    const top = () => card(page, "accessibility").evaluate((element) => element.getBoundingClientRect().top);
    const before = await top();
    await page.evaluate(() => (window.__bridge.permissions.screenRecording = true));
    await expect.poll(() => card(page, "screen-recording").getAttribute("data-granted"), { timeout: 6000 }).toBe("true");
    expect(await card(page, "screen-recording").innerText()).not.toContain("Can be toggled");
    expect(await top()).toBe(before);
  });

  it("polls every 2 s only while step 3 shows: starts on entry, stops on leaving, checks at once on return", async () => {
    const page = await openWelcome({}, { fakeClock: true });
    await next(page, "Get Started");
    await page.clock.runFor(5_000);
    expect(await checks(page)).toBe(0);
    await next(page, "Continue");
    await expect.poll(() => checks(page)).toBe(1);
    expect(await bridgeCalls(page, "check_screen_recording_permissions")).toHaveLength(1);
    await page.clock.runFor(2_000);
    expect(await checks(page)).toBe(2);
    await page.clock.runFor(4_000);
    expect(await checks(page)).toBe(4);

    await next(page, "Continue");
    await page.clock.runFor(10_000);
    expect(await checks(page)).toBe(4);
    await button(page, "Back").click();
    await expect.poll(() => checks(page)).toBe(5);
    await page.clock.runFor(2_000);
    expect(await checks(page)).toBe(6);
    await button(page, "Back").click();
    await page.clock.runFor(10_000);
    expect(await checks(page)).toBe(6);
  });

  it("Enable sends the request; a failed request is reported and the card stays", async () => {
    const page = await openWelcome({
      accessibility: false,
      screenRecording: false,
      failing: { request_screen_recording_permissions: "no consent dialog" },
    });
    await toPermissions(page);
    await card(page, "accessibility").getByRole("button", { name: "Enable" }).click();
    await card(page, "screen-recording").getByRole("button", { name: "Enable" }).click();
    await page.evaluate(() => (window.__bridge.failing.request_accessibility_permissions = "bus down"));
    await card(page, "accessibility").getByRole("button", { name: "Enable" }).click();
    await expect.poll(() => errorReportNames(page)).toEqual([
      "Welcome screen recording request failed",
      "Welcome accessibility request failed",
    ]);
    expect(await bridgeCalls(page, "request_accessibility_permissions")).toHaveLength(2);
    expect(await bridgeCalls(page, "request_screen_recording_permissions")).toHaveLength(1);
    expect(await card(page, "screen-recording").getByRole("button").innerText()).toBe("Enable");
  });
});

describe("page view", () => {
  const pageViews = async (page: Page) =>
    (await analyticsSends(page)).filter(([path]) => path === "/log/").map(([, body]) => body);
  const environment = { platform: "linux", arch: "x86_64", locale: "en-US", os_version: "12", app_version: "0.1.4" };

  it("is sent at once when the window is visible", async () => {
    const page = await openWelcome({ visible: true });
    await expect.poll(() => pageViews(page)).toEqual([expect.objectContaining({ pg: "/welcome", meta: environment })]);
  });

  it("waits for the first focus of a hidden window and is sent once", async () => {
    const page = await openWelcome({ visible: false });
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
    expect(await pageViews(page)).toEqual([]);
    await page.evaluate(() => {
      window.dispatchEvent(new Event("focus"));
      window.dispatchEvent(new Event("focus"));
    });
    await expect.poll(() => pageViews(page)).toHaveLength(1);
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
    expect(await pageViews(page)).toEqual([expect.objectContaining({ pg: "/welcome" })]);
  });

  it("reports a failure as Welcome pageview failed", async () => {
    const page = await openWelcome({ failing: { "os.info": "no os" } });
    await expect.poll(() => errorReportNames(page)).toEqual(["Welcome pageview failed"]);
  });
});

describe("finishing", () => {
  async function toLastStep(page: Page) {
    for (const name of ["Get Started", "Continue", "Continue"]) await next(page, name);
  }
  const finishSteps = (page: Page) =>
    page.evaluate(() =>
      window.__bridge.calls
        .filter((call) => call.cmd === "close_welcome_window" || (call.cmd === "store.set" && call.args.key === "welcomeCompleted"))
        .map((call) => (call.cmd === "store.set" ? `store ${JSON.stringify(call.args.value)}` : call.cmd)),
    );

  it("stores welcomeCompleted, then closes the window", async () => {
    const page = await openWelcome();
    await toLastStep(page);
    await button(page, "Start Using Orvik AI").click();
    await expect.poll(() => finishSteps(page)).toEqual(["store true", "close_welcome_window"]);
    expect(await page.evaluate(() => window.__bridge.store.welcomeCompleted)).toBe(true);
    expect(await errorReportNames(page)).toEqual([]);
  });

  it("stays on step 4 after a failed close and repeats every step at the next press", async () => {
    const page = await openWelcome({ failing: { close_welcome_window: "window gone wrong" } });
    await toLastStep(page);
    await button(page, "Start Using Orvik AI").click();
    await expect.poll(() => errorReportNames(page)).toEqual(["Welcome finish failed"]);
    expect(await footerText(page)).toMatch(/^Step 4 of 4/);
    await page.evaluate(() => delete window.__bridge.failing.close_welcome_window);
    await button(page, "Start Using Orvik AI").click();
    await expect.poll(() => finishSteps(page)).toEqual([
      "store true",
      "close_welcome_window",
      "store true",
      "close_welcome_window",
    ]);
  });
});

describe("headings", () => {
  it("are centred on every step and fit the window, also a narrower one", async () => {
    const page = await openWelcome();
    await page.setViewportSize({ width: 500, height: 600 });
    const heading = () =>
      page.locator("h1").evaluate((h1) => [getComputedStyle(h1).textAlign, h1.scrollWidth <= h1.clientWidth]);
    expect(await heading()).toEqual(["center", true]);
    await next(page, "Get Started");
    expect(await heading()).toEqual(["center", true]);
    await next(page, "Continue");
    expect(await heading()).toEqual(["center", true]);
    await next(page, "Continue");
    expect(await heading()).toEqual(["center", true]);
  });
});
