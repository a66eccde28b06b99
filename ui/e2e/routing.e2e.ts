import { describe, expect, it } from "vitest";
import { bridgeCalls, useBrowser } from "./support/browser";
import { container } from "./support/panel";

const browser = useBrowser();

describe("routing by label", () => {
  it.each([
    ["main", "main"],
    ["welcome", "welcome"],
    ["settings", "settings"],
    ["unexpected", "main"],
  ])("label %s shows the %s view", async (label, view) => {
    const page = await browser.open({ label });
    await expect.poll(() => page.locator("[data-view]").getAttribute("data-view")).toBe(view);
    expect(await page.locator("[data-view]").count()).toBe(1);
  });

  it("shows an empty, transparent page until the label is known", async () => {
    const page = await browser.open({ label: "main", holdLabel: true });
    await expect.poll(async () => (await bridgeCalls(page, "window.label")).length).toBe(1);
    expect(await page.evaluate(() => document.getElementById("root")!.childElementCount)).toBe(0);
    expect(
      await page.evaluate(() =>
        [document.documentElement, document.body].map((e) => getComputedStyle(e).backgroundColor),
      ),
    ).toEqual(["rgba(0, 0, 0, 0)", "rgba(0, 0, 0, 0)"]);

    await page.evaluate(() => window.__bridge.releaseLabel());
    await page.locator('[data-view="main"]').waitFor();
  });
});

describe("page load", () => {
  it("runs the launch-at-login step and exposes the bridge", async () => {
    const page = await browser.open({ label: "settings" });
    await page.locator('[data-view="settings"]').waitFor();
    expect(await bridgeCalls(page, "autostart.is_enabled")).toEqual([{}]);
    expect(await page.evaluate(() => window.orvik!.invoke("app.version"))).toBe("0.1.4");
  });
});

describe("panel frame", () => {
  it("has the container's look and takes its content's height", async () => {
    const page = await browser.open({ label: "main" });
    await page.locator('[data-panel-view="sign-in"]').waitFor();
    const look = await container(page).evaluate((frame) => {
      const style = getComputedStyle(frame);
      return {
        radius: style.borderRadius,
        border: style.borderTopWidth,
        padding: style.padding,
        minHeight: style.minHeight,
        blur: style.backdropFilter,
        width: frame.getBoundingClientRect().width,
        height: frame.getBoundingClientRect().height,
      };
    });
    expect(look).toEqual({
      radius: "12px",
      border: "1px",
      padding: "10px",
      minHeight: "104px",
      // Nothing here can blur what is behind a window: the frame is opaque instead.
      blur: "none",
      width: 550,
      height: 104,
    });
  });

  it("fills its window with square corners while the root is marked opaque", async () => {
    const page = await browser.open({ label: "main" });
    await page.locator('[data-panel-view="sign-in"]').waitFor();
    const look = () =>
      container(page).evaluate((frame) => {
        const probe = document.createElement("i");
        probe.style.color = "var(--color-bg-primary)";
        document.body.append(probe);
        const bgPrimary = getComputedStyle(probe).color;
        probe.remove();
        const style = getComputedStyle(frame);
        return {
          radius: style.borderRadius,
          opaqueFrame: style.backgroundColor === bgPrimary,
          opaquePage: getComputedStyle(document.body).backgroundColor === bgPrimary,
        };
      });
    expect(await look()).toEqual({ radius: "12px", opaqueFrame: true, opaquePage: false });
    await page.evaluate(() => document.documentElement.classList.add("opaque"));
    expect(await look()).toEqual({ radius: "0px", opaqueFrame: true, opaquePage: true });
  });

  it.each([
    ["main", 1],
    ["welcome", 0],
  ])("Escape in the %s window hides it %i time(s)", async (label, hides) => {
    const page = await browser.open({ label });
    await page.locator(`[data-view="${label}"]`).waitFor();
    await page.keyboard.press("Escape");
    await page.keyboard.press("Enter");
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(await bridgeCalls(page, "hide_window")).toHaveLength(hides);
  });
});
