import { describe, expect, it } from "vitest";
import { bridgeCalls, useBrowser } from "./support/browser";
import { openPromptView, settle, SIGNED_IN, summon } from "./support/panel";

const browser = useBrowser();

const view = (page: import("playwright-core").Page) =>
  page.locator("[data-panel-view]").first().getAttribute("data-panel-view");

describe("accessibility screen", () => {
  it("comes first, and goes right after Enable Accessibility once the request switched it on", async () => {
    const page = await browser.open({ label: "main", accessibility: false, store: SIGNED_IN });
    await expect.poll(() => view(page)).toBe("accessibility");
    expect(await page.locator("[data-view=main]").innerText()).toContain(
      "Accessibility permissions are required for Orvik AI to work.",
    );
    // The request switches it on, as it does on Linux; no minute-long wait for the next check.
    await page.evaluate(() => (window.__bridge.permissions.accessibility = true));
    await page.getByRole("button", { name: "Enable Accessibility" }).click();
    await expect.poll(() => view(page)).toBe("prompt");
    expect(await bridgeCalls(page, "request_accessibility_permissions")).toHaveLength(1);
    expect(await bridgeCalls(page, "check_accessibility_permissions")).toHaveLength(2);

    await page.evaluate(() => window.__orvik!.dispatch("request_accessibility", null));
    await expect.poll(() => view(page)).toBe("accessibility");
  });
});

describe("screen recording confirmation", () => {
  it.each([
    ["declined", false, []],
    ["confirmed", true, [{}]],
  ])("when %s leaves capture off", async (_, answer, requests) => {
    const page = await openPromptView(browser, { screenRecording: false, store: { sendScreenshot: false } });
    await summon(page);
    await page.evaluate((value) => (window.__bridge.dialogAnswer = value), answer);
    await page.getByRole("button", { name: "Enable screenshot capture" }).click();
    await expect.poll(() => bridgeCalls(page, "dialog.ask")).toHaveLength(1);
    await settle(page);
    expect((await bridgeCalls(page, "dialog.ask"))[0]).toEqual({
      kind: "warning",
      title: "Screen recording permission required",
      message:
        "Orvik AI does not have access to screen recording required for capturing the active window.\n\n" +
        "Please allow Screen Recording for Orvik AI in Privacy Settings.",
      okLabel: "Open Settings",
      cancelLabel: "Cancel",
    });
    expect(await bridgeCalls(page, "request_screen_recording_permissions")).toEqual(requests);
    expect(await page.getByRole("button", { name: "Enable screenshot capture" }).getAttribute("aria-pressed")).toBe("false");
    expect(await page.evaluate(() => window.__bridge.store.sendScreenshot)).toBe(false);
  });
});

describe("sign-out from the settings window", () => {
  it("shows the sign-in view at once on request_logout, without asking the service", async () => {
    const page = await openPromptView(browser);
    const requests = await page.evaluate(() => window.__bridge.requests.length);
    await page.evaluate(() => window.__orvik!.dispatch("request_logout", null));
    await expect.poll(() => view(page)).toBe("sign-in");
    expect(await page.evaluate(() => window.__bridge.requests.length)).toBe(requests);
  });
});
