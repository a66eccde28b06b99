import { describe, expect, it } from "vitest";
import { AnswerDom } from "./answerDom";
import { AnswerRenderer, renderMarkdown } from "./renderMarkdown";

const serialisedLive = ({ nodes, final }: { nodes: DocumentFragment; final: number }) => {
  const box = document.createElement("div");
  box.append(...[...nodes.childNodes].slice(final).map((node) => node.cloneNode(true)));
  return box.innerHTML;
};

/** A renderer and the element that shows its updates, as the answer view uses them. */
function shown() {
  const renderer = new AnswerRenderer();
  const element = document.createElement("div");
  const dom = new AnswerDom(element);
  return (text: string) => {
    const update = renderer.render(text);
    const live = serialisedLive(update);
    dom.show(update);
    return { update, live, html: element.querySelector("[data-answer]")!.innerHTML };
  };
}

// Documents whose later text changes how earlier text renders.
const DOCUMENTS: Record<string, string> = {
  "a list that turns loose": "Intro.\n\n- one\n- two\n\n- three\n\nAfter.\n\n- again\n  continued\n",
  "setext headings and tables": "Para\nTitle\n===\n\nText\n---\n\n| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\nlazy\n\nEnd.",
  "a reference defined last": "See [the site][s] and [more].\n\nOther text.\n\nAnd more.\n\n[s]: https://example.org\n[more]: https://example.com \"T\"\n",
  "a redefined reference": "[x]: https://first.example\n\nUse [x].\n\nText.\n\n[x]: https://second.example\n\nEnd [x].",
  "raw HTML across blocks": "Start\n\n<strong>bold\n\nstill?</strong>\n\n<div>\n\n*in div*\n\n</div>\n\nDone <em>x</em>.",
  "fences and indented code": "```js\nconst a = 1;\n\nconst b = 2;\n```\n\n    indented\n\n    more\n\nText\n\n~~~\nopen fence",
  "quotes, nesting and tasks": "> quote\nlazy line\n\n> - item\n>   1. nested\n\n- [x] done\n- [ ] open\n\n1. one\n3. three\n\n***\n\nA https://example.org/x link and www.example.com.",
  "line endings": "First\r\n\r\nSecond\r\n- a\r\n- b\r\n\r\nThird",
  "the sanitiser's work": "[js](javascript:alert(1))\n\n<img src=x onerror=alert(1)>\n\nText\n\n![i](https://example.org/i.png)\n\nMore <script>alert(1)</script>.",
};

// Chunk sizes cycled through while streaming, so cuts fall everywhere.
const SIZES = [1, 3, 2, 7, 1, 11, 5];

function stream(text: string, offset: number): string[] {
  const show = shown();
  const mismatches: string[] = [];
  let at = 0;
  let step = offset;
  while (at < text.length) {
    at = Math.min(text.length, at + SIZES[step++ % SIZES.length]!);
    const prefix = text.slice(0, at);
    if (show(prefix).html !== renderMarkdown(prefix)) mismatches.push(JSON.stringify(prefix));
  }
  return mismatches;
}

describe("rendering a growing answer", () => {
  it.each(Object.entries(DOCUMENTS))("matches a whole render at every step: %s", (_, text) => {
    for (let offset = 0; offset < SIZES.length; offset++) expect(stream(text, offset)).toEqual([]);
  });

  it("keeps final blocks through chunks that end anywhere, parsing only the last blocks again", () => {
    const section = (n: number) =>
      `## Part ${n}\n\nText with **bold** and a [link](https://example.org/${n}).\n\n- item one \n- item two\n\n` +
      "```sh\necho hi  \n```\n\n| a | b |\n|---|--:|\n| 1 | 2 |\n\n";
    const text = Array.from({ length: 30 }, (_, n) => section(n)).join("");
    const show = shown();
    const epochs = new Set<number>();
    let largestLive = 0;
    for (let at = 1; at <= text.length; at += 1 + (at % 13)) {
      const { update, live } = show(text.slice(0, at));
      epochs.add(update.epoch);
      largestLive = Math.max(largestLive, live.length);
    }
    expect(show(text).html).toBe(renderMarkdown(text));
    expect(epochs.size).toBe(1);
    expect(largestLive).toBeLessThan(600);
  });

  it("starts over for a text that does not extend the last one", () => {
    const show = shown();
    const first = "One.\n\nTwo.\n\nThree.\n\nFour.";
    const before = show(first).update;
    const after = show("Other.\n\nText.");
    expect(after.html).toBe(renderMarkdown("Other.\n\nText."));
    expect(after.update.epoch).not.toBe(before.epoch);
    expect(show("").html).toBe("");
  });

  // Long texts are lexed in steps; the steps must not show, whatever the text holds.
  it.each(Object.entries(DOCUMENTS))("renders a long text at once or in large pieces like a whole render: %s", (_, text) => {
    const long = Array.from({ length: Math.ceil(7000 / text.length) }, (_, n) => `Part ${n}.\n\n${text}\n\n`).join("");
    expect(long.length).toBeGreaterThan(6000);
    expect(shown()(long).html).toBe(renderMarkdown(long));
    const show = shown();
    for (const at of [1500, 5000, long.length - 700, long.length]) {
      expect(show(long.slice(0, at)).html).toBe(renderMarkdown(long.slice(0, at)));
    }
  });
});

describe("sanitising", () => {
  it.each([
    ["[a](javascript:alert(1))", "<p><a>a</a></p>\n"],
    ["[a](https://example.org/x)", '<p><a href="https://example.org/x">a</a></p>\n'],
    ["[a](/relative)", "<p><a>a</a></p>\n"],
    ["![i](data:image/png;base64,AAAA)", '<p><img alt="i"></p>\n'],
    ["<a href='mailto:ada@example.org' onclick='x()' class='fixed'>m</a>", '<p><a href="mailto:ada@example.org">m</a></p>\n'],
    ["[m](mailto:ada@example.org?subject=Hi&attach=/home/ada/.ssh/id_rsa&Att%61chment=x&body=b)", '<p><a href="mailto:ada@example.org?subject=Hi&amp;body=b">m</a></p>\n'],
    ["[m](mailto:ada@example.org?attach=~/.gnupg)", '<p><a href="mailto:ada@example.org">m</a></p>\n'],
    ["<div style='position:fixed'><iframe src='https://example.org'></iframe>text</div>", "text"],
    ["```js\nx\n```", '<pre><code class="language-js">x\n</code></pre>\n'],
    ["<code class='fixed inset-0'>c</code>", "<p><code>c</code></p>\n"],
    ["- [x] done", '<ul>\n<li><input checked="" disabled="" type="checkbox"> done</li>\n</ul>\n'],
    ["<input type=text autofocus>", ""],
    ["| a |\n| :-: |\n| 1 |", '<table>\n<thead>\n<tr>\n<th align="center">a</th>\n</tr>\n</thead>\n<tbody><tr>\n<td align="center">1</td>\n</tr>\n</tbody></table>\n'],
  ])("%j renders as %j", (markdown, html) => {
    expect(renderMarkdown(markdown)).toBe(html);
  });
});
