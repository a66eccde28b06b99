import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { bridgeCalls, useBrowser } from "./support/browser";
import { container, INSERT, openPromptView, settle, summon } from "./support/panel";
import type { ScriptedReply } from "./support/scriptedBridge";

const browser = useBrowser();

const MARKDOWN = `# Release notes

Some *emphasis*, **strong**, ~~gone~~ and \`inline code\`.
A soft break stays in the paragraph. Grüße aus Köln — 😀 ✓.

## Details

1. first
2. second
   - nested *item*

- [x] done
- [ ] open

> quoted
> text

\`\`\`ts
const answer: number = 42; // <b>not bold</b>
\`\`\`

| Name | Value |
| :--- | ----: |
| a | 1 |
| b | 2 |

Visit https://example.org/docs or [the site](https://example.org "Home") or <mailto:ada@example.org>.

---

### Level three
#### Level four
##### Level five
`;

async function ask(page: Page, reply: ScriptedReply, question = "question"): Promise<void> {
  await page.evaluate((next) => window.__bridge.reply("/api/generate", next), reply);
  await page.keyboard.type(question);
  await page.keyboard.press("Enter");
  if (reply.manual) await page.waitForFunction(() => window.__bridge.stream.isOpen());
}

async function answerPanel(): Promise<Page> {
  const page = await openPromptView(browser);
  await summon(page);
  return page;
}

const answerHtml = (page: Page) => page.locator("[data-answer]").innerHTML();
const running = (page: Page) => page.getByRole("button", { name: "Stop" }).count();

async function finished(page: Page) {
  await page.locator("[data-answer]").waitFor();
  await expect.poll(() => running(page), { timeout: 20_000 }).toBe(0);
}

describe("rendering", () => {
  it("shows an answer streamed in many small chunks exactly as the same text in one chunk", async () => {
    const page = await answerPanel();
    await ask(page, { body: MARKDOWN });
    await finished(page);
    const whole = await answerHtml(page);
    // A question of its own shows that the second generation has started before its end is awaited.
    await ask(page, { body: MARKDOWN, chunkSize: 3 }, "again");
    await expect.poll(() => page.locator("[data-question]").textContent()).toBe("again");
    await finished(page);
    expect(await answerHtml(page)).toBe(whole);
    expect(whole).toContain("<table>");
    expect(whole).toContain('<a href="https://example.org/docs">');
    expect(whole).toContain('<a href="mailto:ada@example.org">');
    expect(whole).toContain('<input checked="" disabled="" type="checkbox">');
    expect(whole).toContain('<code class="language-ts">');
    expect(whole).toContain("&lt;b&gt;not bold&lt;/b&gt;");
    expect(whole).toContain("Grüße aus Köln — 😀 ✓");
  });

  it("styles the answer's elements", async () => {
    const page = await answerPanel();
    await ask(page, { body: MARKDOWN });
    await finished(page);
    const styles = await page.locator("[data-answer]").evaluate((answer) => {
      const pick = (selector: string, ...properties: string[]) => {
        const style = getComputedStyle(selector === ":scope" ? answer : answer.querySelector(selector)!);
        return properties.map((property) => style.getPropertyValue(property)).join(" ");
      };
      return {
        answer: pick(":scope", "font-size"),
        p: pick("p", "margin-bottom"),
        h1: pick("h1", "font-size", "font-weight", "margin-top", "margin-bottom"),
        h2: pick("h2", "font-size", "font-weight"),
        h3: pick("h3", "font-size", "font-weight", "margin-top", "margin-bottom"),
        h4: pick("h4", "font-size", "font-weight"),
        h5: pick("h5", "font-size", "font-weight"),
        ol: pick("ol", "list-style-type", "padding-left", "margin-bottom"),
        ul: pick("ul", "list-style-type", "padding-left"),
        li: pick("ol > li + li", "margin-top"),
        code: pick("p code", "font-size", "padding-top", "padding-left"),
        pre: pick("pre", "font-size", "padding-top", "overflow-x", "margin-bottom"),
        preCode: pick("pre code", "background-color", "padding-left"),
        blockquote: pick("blockquote", "border-left-width", "padding-left", "font-style"),
        a: pick("a", "text-decoration-line"),
        hr: pick("hr", "margin-top", "margin-bottom"),
        strong: pick("strong", "font-weight"),
        em: pick("em", "font-style"),
        table: pick("table", "display"),
      };
    });
    expect(styles).toEqual({
      answer: "14px",
      p: "8px",
      h1: "16px 700 12px 8px",
      h2: "16px 700",
      h3: "16px 600 8px 4px",
      h4: "14px 600",
      h5: "14px 500",
      ol: "decimal 20px 8px",
      ul: "disc 20px",
      li: "4px",
      code: "12px 2px 4px",
      pre: "12px 8px auto 8px",
      preCode: "rgba(0, 0, 0, 0) 0px",
      blockquote: "2px 12px italic",
      a: "underline",
      hr: "12px 12px",
      strong: "700",
      em: "italic",
      table: "table",
    });
    const question = await page.locator("[data-question]").evaluate((element) => {
      const style = getComputedStyle(element);
      return [style.fontSize, style.fontStyle, style.marginBottom];
    });
    expect(question).toEqual(["14px", "italic", "8px"]);
  });

  it("renders an open code fence as a code block that settles when it closes", async () => {
    const page = await answerPanel();
    await ask(page, { manual: true });
    await page.evaluate(() => window.__bridge.stream.push("Intro\n\n```js\nconst a = 1;\n"));
    await expect.poll(() => page.locator("[data-answer] pre code").textContent()).toBe("const a = 1;\n");
    await page.evaluate(() => window.__bridge.stream.push("const b = 2;\n"));
    await expect.poll(() => page.locator("[data-answer] pre code").textContent()).toBe("const a = 1;\nconst b = 2;\n");
    await page.evaluate(() => window.__bridge.stream.push("```\n\nAfter the *code*."));
    await expect.poll(() => page.locator("[data-answer] > p").last().innerHTML()).toBe("After the <em>code</em>.");
    await page.evaluate(() => window.__bridge.stream.end());
    await finished(page);
    expect(await page.locator("[data-answer] pre").count()).toBe(1);
    expect(await page.locator("[data-answer] pre code").textContent()).toBe("const a = 1;\nconst b = 2;\n");
  });
});

describe("insert mode", () => {
  it("says that the answer is being written while it streams, under the prompt box, then inserts it", async () => {
    const page = await openPromptView(browser);
    await summon(page, INSERT);
    const writing = page.locator("[data-writing]");
    const heights = async () => (await bridgeCalls(page, "resize_window")).map((args) => args.height as number);
    await ask(page, { manual: true });
    await page.evaluate(() => window.__bridge.stream.push("Part one, "));
    await expect.poll(() => writing.textContent()).toBe("Writing the answer\u2026");
    expect(await page.locator("[data-answer]").count()).toBe(0);
    // Between the prompt box and the bottom bar, inside the window's height.
    const [line, box, send] = await Promise.all(
      [writing, page.getByRole("textbox", { name: "Prompt" }), page.getByRole("button", { name: "Stop" })].map((e) =>
        e.boundingBox(),
      ),
    );
    expect(line!.y).toBeGreaterThanOrEqual(box!.y + box!.height);
    expect(line!.y + line!.height).toBeLessThanOrEqual(send!.y);
    expect(line!.y + line!.height).toBeLessThanOrEqual((await heights()).at(-1)!);
    await page.evaluate(() => window.__bridge.stream.push("part two."));
    await page.evaluate(() => window.__bridge.stream.end());
    await expect.poll(() => bridgeCalls(page, "insert_text")).toEqual([{ text: "Part one, part two." }]);
    await expect.poll(() => writing.count()).toBe(0);
  });
});

describe("stopping", () => {
  it("puts a stop button where send was; a click keeps what arrived, marked, and gives send back", async () => {
    const page = await answerPanel();
    const send = page.getByRole("button", { name: "Send" });
    await page.keyboard.type("x");
    const sendBox = await send.boundingBox();
    await page.keyboard.press("Backspace");
    await ask(page, { manual: true });
    await page.evaluate(() => window.__bridge.stream.push("Half an answer"));
    const stop = page.getByRole("button", { name: "Stop" });
    await expect.poll(async () => (await page.locator("[data-answer]").textContent())?.trim()).toBe("Half an answer");
    expect(await send.count()).toBe(0);
    expect(await stop.getAttribute("title")).toBe("Stop");
    // The same size, at the same place in the bottom bar (the answer above has pushed the bar down).
    const stopBox = await stop.boundingBox();
    expect({ ...stopBox, y: 0 }).toEqual({ ...sendBox, y: 0 });
    const picker = await page.locator("[data-picker='model'] > button").boundingBox();
    expect(stopBox!.y + stopBox!.height / 2).toBeCloseTo(picker!.y + picker!.height / 2, 0);

    await stop.click();
    await expect.poll(() => page.locator("[data-stopped]").textContent()).toBe("Stopped");
    expect((await page.locator("[data-answer]").textContent())?.trim()).toBe("Half an answer");
    expect(await running(page)).toBe(0);
    expect(await send.count()).toBe(1);
    // The prompt box has the focus back for a follow-up.
    await page.keyboard.type("more");
    expect(await page.getByRole("textbox", { name: "Prompt" }).inputValue()).toBe("more");
  });

  it("stops on the first Escape and hides on the second", async () => {
    const page = await answerPanel();
    await ask(page, { manual: true });
    await page.evaluate(() => window.__bridge.stream.push("Some words"));
    await expect.poll(async () => (await page.locator("[data-answer]").textContent())?.trim()).toBe("Some words");
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator("[data-stopped]").count()).toBe(1);
    expect(await bridgeCalls(page, "hide_window")).toEqual([]);
    await page.keyboard.press("Escape");
    await expect.poll(() => bridgeCalls(page, "hide_window")).toHaveLength(1);
  });
});

describe("following the end", () => {
  const distanceFromEnd = (page: Page) =>
    page.locator("[data-answer-area]").evaluate((area) => area.scrollHeight - area.clientHeight - area.scrollTop);
  const lines = (from: number, count: number) =>
    Array.from({ length: count }, (_, i) => `Line ${from + i} of a long answer.`).join("\n\n") + "\n\n";

  // The follower rests a pixel short of the very end.
  const AT_END = 1;

  it("stops when the user scrolls up and resumes near the end", async () => {
    const page = await answerPanel();
    await ask(page, { manual: true });
    await page.evaluate((text) => window.__bridge.stream.push(text), lines(0, 20));
    await expect.poll(() => distanceFromEnd(page)).toBeLessThanOrEqual(AT_END);

    const area = (await page.locator("[data-answer-area]").boundingBox())!;
    await page.mouse.move(area.x + area.width / 2, area.y + area.height / 2);
    await page.mouse.wheel(0, -300);
    await expect.poll(() => distanceFromEnd(page)).toBeGreaterThan(200);
    const scrolledTo = await page.locator("[data-answer-area]").evaluate((element) => element.scrollTop);
    await page.evaluate((text) => window.__bridge.stream.push(text), lines(20, 10));
    await settle(page);
    await page.waitForTimeout(500);
    expect(await page.locator("[data-answer-area]").evaluate((element) => element.scrollTop)).toBe(scrolledTo);

    await page.mouse.wheel(0, 10_000);
    await expect.poll(() => distanceFromEnd(page)).toBeLessThan(70);
    await page.evaluate((text) => window.__bridge.stream.push(text), lines(30, 10));
    await expect.poll(() => distanceFromEnd(page)).toBeLessThanOrEqual(AT_END);
    await page.evaluate(() => window.__bridge.stream.end());
  });
});

describe("errors", () => {
  it("shows a billing error as a link to the billing page in place of the context", async () => {
    const page = await answerPanel();
    await ask(page, { status: 402, json: { message: "You are out of credits", type: "BILLING" } });
    const link = page.getByRole("button", { name: "You are out of credits" });
    await link.waitFor();
    expect(await page.locator("[data-picker='action']").count()).toBe(0);
    expect(await page.locator("[data-app-name]").count()).toBe(0);
    expect(await page.getByRole("button", { name: "Send" }).count()).toBe(1);
    expect(await link.evaluate((element) => getComputedStyle(element).textDecorationLine)).toBe("underline");
    await link.click();
    await settle(page);
    expect(await bridgeCalls(page, "opener.open_url")).toEqual([{ url: "http://127.0.0.1:9/dashboard/billing" }]);
    expect(await link.count()).toBe(1);
  });

  it("shows other errors as red text and tints the panel's border", async () => {
    const page = await answerPanel();
    const border = () => container(page).evaluate((frame) => getComputedStyle(frame).borderTopColor);
    const plain = await border();
    await ask(page, { status: 500, body: "<html>Bad gateway</html>" });
    const error = page.locator("[data-error]");
    await error.waitFor();
    expect(await error.evaluate((element) => element.tagName)).toBe("SPAN");
    expect(await error.textContent()).toBe("An unexpected error occurred");
    const danger = await page.evaluate(() => {
      const probe = document.createElement("i");
      probe.style.color = "color-mix(in oklab, var(--color-danger) 60%, transparent)";
      document.body.append(probe);
      const value = getComputedStyle(probe).color;
      probe.remove();
      return value;
    });
    expect(await border()).toBe(danger);
    expect(await border()).not.toBe(plain);
    await page.keyboard.type("!");
    await error.waitFor({ state: "detached" });
  });
});

describe("copying", () => {
  it("copies each code block and, once it is complete, the whole answer through the native clipboard", async () => {
    const page = await answerPanel();
    const body = "Two blocks:\n\n```sh\nls -la\n```\n\nand\n\n```ts\nconst a = 1;\nconst b = 2;\n```\n";
    await ask(page, { body, manual: true });
    await page.evaluate(() => window.__bridge.stream.push("Two blocks:\n\n```sh\nls -la\n```\n\n"));
    const copyCode = page.getByRole("button", { name: "Copy code" });
    await expect.poll(() => copyCode.count()).toBe(1);
    // No copy of the whole answer while it still grows.
    expect(await page.getByRole("button", { name: "Copy answer" }).count()).toBe(0);
    await page.evaluate((rest) => {
      window.__bridge.stream.push(rest);
      window.__bridge.stream.end();
    }, body.slice("Two blocks:\n\n```sh\nls -la\n```\n\n".length));
    await finished(page);
    await expect.poll(() => copyCode.count()).toBe(2);
    // Each button lies on its own block's top-right corner.
    const placed = await page.locator("[data-answer] pre").evaluateAll((blocks) =>
      blocks.map((pre, i) => {
        const button = document.querySelectorAll("[aria-label='Copy code']")[i]!.getBoundingClientRect();
        const block = pre.getBoundingClientRect();
        return button.top >= block.top && button.bottom <= block.bottom && button.right <= block.right;
      }),
    );
    expect(placed).toEqual([true, true]);

    await copyCode.nth(1).click();
    await expect.poll(() => bridgeCalls(page, "clipboard.write_text")).toEqual([{ text: "const a = 1;\nconst b = 2;\n" }]);
    // A short confirmation, then the button as it was.
    await page.getByRole("button", { name: "Copied" }).waitFor();
    await page.getByRole("button", { name: "Copied" }).waitFor({ state: "detached", timeout: 5000 });
    await page.getByRole("button", { name: "Copy answer" }).click();
    await expect.poll(async () => (await bridgeCalls(page, "clipboard.write_text")).at(-1)).toEqual({ text: body });
    await page.getByRole("button", { name: "Copied" }).waitFor();
  });
});
