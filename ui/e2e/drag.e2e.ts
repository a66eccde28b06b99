import type { Page } from "playwright-core";
import { expect, it } from "vitest";
import { bridgeCalls, useBrowser } from "./support/browser";
import { container, openPromptView, promptBox, settle } from "./support/panel";

const browser = useBrowser();

async function press(page: Page, x: number, y: number, button: "left" | "right" | "middle") {
  await page.mouse.move(x, y);
  await page.mouse.down({ button });
  await page.mouse.up({ button });
  await settle(page);
}

/** A point on the container's own padding, below the close button. */
async function emptySpace(page: Page): Promise<[number, number]> {
  const box = (await container(page).boundingBox())!;
  return [box.x + box.width - 4, box.y + box.height / 2];
}

async function centre(locator: ReturnType<Page["locator"]>): Promise<[number, number]> {
  const box = (await locator.boundingBox())!;
  return [box.x + box.width / 2, box.y + box.height / 2];
}

it.each([
  ["a primary press on empty space", "empty", "left", 1],
  ["a right press on empty space", "empty", "right", 0],
  ["a middle press on empty space", "empty", "middle", 0],
  ["a primary press on the prompt box", "prompt", "left", 0],
  ["a primary press on a picker's button", "picker", "left", 0],
] as const)("%s (%s, %s button) starts %i native move(s)", async (_, target, button, moves) => {
  const page = await openPromptView(browser);
  const point =
    target === "empty"
      ? await emptySpace(page)
      : target === "prompt"
        ? await centre(promptBox(page))
        : await centre(page.locator('[data-picker="model"] button').first());
  await press(page, point[0], point[1], button);
  expect(await bridgeCalls(page, "window.start_dragging")).toHaveLength(moves);
});
