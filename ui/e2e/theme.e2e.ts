import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { useBrowser } from "./support/browser";

const browser = useBrowser();

const dataTheme = (page: Page) => page.evaluate(() => document.documentElement.getAttribute("data-theme"));

async function ready(page: Page) {
  await page.locator("[data-view]").waitFor();
}

describe("data-theme", () => {
  it("follows the emulated colour scheme under system", async () => {
    const page = await browser.open({ label: "main", themePreference: "system", colorScheme: "dark" });
    await ready(page);
    await expect.poll(() => dataTheme(page)).toBe("dark");
    await page.emulateMedia({ colorScheme: "light" });
    await expect.poll(() => dataTheme(page)).toBe(null);
    await page.emulateMedia({ colorScheme: "dark" });
    await expect.poll(() => dataTheme(page)).toBe("dark");
  });

  it.each([
    ["light", "dark", null],
    ["dark", "light", "dark"],
  ] as const)("ignores the colour scheme under %s", async (preference, scheme, expected) => {
    const page = await browser.open({ label: "welcome", themePreference: preference, colorScheme: scheme });
    await ready(page);
    await expect.poll(() => dataTheme(page)).toBe(expected);
    await page.emulateMedia({ colorScheme: preference });
    await page.emulateMedia({ colorScheme: scheme });
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(await dataTheme(page)).toBe(expected);
  });

  it("switches at once on theme_preference_changed", async () => {
    const page = await browser.open({ label: "settings", themePreference: "light" });
    await ready(page);
    await page.evaluate(() => window.__orvik!.dispatch("theme_preference_changed", "dark"));
    expect(await dataTheme(page)).toBe("dark");
  });
});

// Token values as stated for the two themes.
const TOKENS: Record<string, [string, string]> = {
  primary: ["oklch(76.9% 0.188 70.08)", "oklch(82.8% 0.189 84.429)"],
  "primary-hover": ["oklch(66.6% 0.179 58.318)", "oklch(76.9% 0.188 70.08)"],
  secondary: ["oklch(70.5% 0.213 47.604)", "oklch(75% 0.183 55.934)"],
  "secondary-hover": ["oklch(64.6% 0.222 41.116)", "oklch(70.5% 0.213 47.604)"],
  danger: ["oklch(63.7% 0.237 25.331)", "oklch(70.4% 0.191 22.216)"],
  "danger-hover": ["oklch(57.7% 0.245 27.325)", "oklch(63.7% 0.237 25.331)"],
  warning: ["oklch(79.5% 0.184 86.047)", "oklch(85.2% 0.199 91.936)"],
  "warning-hover": ["oklch(68.1% 0.162 75.834)", "oklch(79.5% 0.184 86.047)"],
  "bg-primary": ["oklch(96.7% 0.003 264.542)", "oklch(21% 0.034 264.665)"],
  "bg-secondary": ["oklch(92.8% 0.006 264.531)", "oklch(27.8% 0.033 256.848)"],
  "bg-tertiary": ["oklch(87.2% 0.01 258.338)", "oklch(37.3% 0.034 259.733)"],
  "bg-invert": ["oklch(21% 0.034 264.665)", "oklch(96.7% 0.003 264.542)"],
  "text-primary": ["oklch(13% 0.028 261.692)", "oklch(98.5% 0.002 247.839)"],
  "text-secondary": ["oklch(44.6% 0.03 256.802)", "oklch(87.2% 0.01 258.338)"],
  "text-tertiary": ["oklch(55.1% 0.027 264.364)", "oklch(70.7% 0.022 261.325)"],
  "text-invert": ["oklch(98.5% 0.002 247.839)", "oklch(21% 0.034 264.665)"],
  "border-primary": ["oklch(70.7% 0.022 261.325)", "oklch(37.3% 0.034 259.733)"],
  "border-secondary": ["oklch(87.2% 0.01 258.338)", "oklch(27.8% 0.033 256.848)"],
  "border-focus": ["oklch(76.9% 0.188 70.08)", "oklch(82.8% 0.189 84.429)"],
};

it.each([
  ["light", 0],
  ["dark", 1],
] as const)("carries every colour token's %s value", async (theme, column) => {
  const page = await browser.open({ label: "main", themePreference: theme });
  await ready(page);
  await expect.poll(() => dataTheme(page)).toBe(theme === "dark" ? "dark" : null);
  const mismatches = await page.evaluate(
    ([tokens, index]) => {
      const probe = (color: string) => {
        const element = document.createElement("i");
        element.style.color = color;
        document.body.append(element);
        const computed = getComputedStyle(element).color;
        element.remove();
        return computed;
      };
      return Object.entries(tokens)
        .map(([name, values]) => [name, probe(`var(--color-${name})`), probe(values[index]!)])
        .filter(([, actual, expected]) => actual !== expected);
    },
    [TOKENS, column] as const,
  );
  expect(mismatches).toEqual([]);
});
