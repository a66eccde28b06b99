import type { Page } from "playwright-core";
import { expect, it } from "vitest";
import { bridgeCalls, useBrowser } from "./support/browser";

const browser = useBrowser();

async function panelWithTextArea(): Promise<Page> {
  const page = await browser.open({ label: "main" });
  await page.locator('[data-view="main"]').waitFor();
  // Stands in for the prompt box of the real panel.
  await page.locator('[data-view="main"]').evaluate((view) => {
    const prompt = document.createElement("textarea");
    prompt.style.cssText = "position:absolute;left:20px;top:200px;width:200px;height:60px";
    view.parentElement!.append(prompt);
  });
  return page;
}

async function press(page: Page, x: number, y: number, button: "left" | "right" | "middle") {
  await page.mouse.move(x, y);
  await page.mouse.down({ button });
  await page.mouse.up({ button });
  // A round trip through the page so a drag request, if any, is recorded.
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

const EMPTY = [400, 150] as const;
const TEXT_AREA = [60, 220] as const;

it.each([
  ["a primary press on empty space", EMPTY, "left", 1],
  ["a right press on empty space", EMPTY, "right", 0],
  ["a middle press on empty space", EMPTY, "middle", 0],
  ["a primary press on the text area", TEXT_AREA, "left", 0],
] as const)("%s: %j %s → %i native move(s)", async (_, point, button, moves) => {
  const page = await panelWithTextArea();
  await press(page, point[0], point[1], button);
  expect(await bridgeCalls(page, "window.start_dragging")).toHaveLength(moves);
});

it("a primary press on the close button hides instead of moving", async () => {
  const page = await panelWithTextArea();
  const box = (await page.getByRole("button", { name: "Close" }).boundingBox())!;
  await press(page, box.x + box.width / 2, box.y + box.height / 2, "left");
  expect(await bridgeCalls(page, "window.start_dragging")).toHaveLength(0);
  expect(await bridgeCalls(page, "hide_window")).toHaveLength(1);
});
