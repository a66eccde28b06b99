import { Lexer, Marked, Parser } from "marked";
import { describe, expect, it } from "vitest";
import { FastTokenizer, fromStart, maySetextHeading, startsAnchored } from "./fastLexerRules";

const plain = new Marked({ gfm: true });
const fastOptions = { ...plain.defaults, tokenizer: new FastTokenizer() };

function both(text: string) {
  const tokens = new Lexer({ ...fastOptions }).lex(text);
  return { fast: { tokens, html: Parser.parse(tokens, { ...fastOptions }) }, plain: { tokens: plain.lexer(text), html: plain.parse(text) as string } };
}

// Each block and inline rule the sticky twins replace, and every way a setext underline can
// sit next to other blocks, blank lines and the end of the text.
const CORPUS: Record<string, string> = {
  "setext under a paragraph": "Title\n===\n\nSub\n---\ntext",
  "setext over several lines": "one\ntwo\nthree\n  ===  \n",
  "underline at the very end": "Title\n=",
  "underline indented three and four": "a\n   ---\n\nb\n    ---\n",
  "underline with tabs and spaces": "a\n--- \t\n\nb\n==\t=\n",
  "blank line before the underline": "a\n\n===\n\nb\n \t \n---\n",
  "hr, not a heading": "***\n\n---\n\n- - -\n\n_ _ _\ntext\n***",
  "underline after a list and a quote": "- item\n---\n\n> quote\n===\n\n> quote\nlazy\n---",
  "underline after a definition": "[a]: https://example.org\nTitle\n===\n\n[a]",
  "underline after a table and code": "| a | b |\n|---|---|\n| 1 | 2 |\n---\n\n```\ncode\n```\n===\n\n    code\n---",
  "list items with underlines": "- one\n  ===\n- two\n  two more\n  ---\n\n1. x\n   ===",
  "blockquotes": "> a\n> > b\n> ---\n>\n> c\n\n>no space\n   > indented\n    > code",
  "html blocks": "<div>\n*x*\n</div>\n\n<!-- c -->\ntext\n\n<pre>\n\n a\n</pre>\n<?p?>\n<![CDATA[x]]>\n<!X y>\n<custom-el a=1>\n\n</custom-el>",
  "fences and headings": "```js\nconst a = 1;\n````\n~~~\n~~~~\n# h1 #\n####### no\n#\n## trailing ##   \n```\nunclosed",
  "tables": "a | b\n-- | :-:\n1 | 2\n\n|x|\n|-|\n|\\|y|\nlazy",
  "inline code and links": "`a` ``b`c`` ```x`` [l](https://e.org \"t\") ![i](u) [r][l] [l][] [l] <https://a.b> <a@b.co> <span x=\"1\">t</span> **b** _e_ ~~d~~ ~s~ a\\*b",
  "urls and breaks": "www.example.com/x?y=1. http://a.b/(c) mailto:a@b.co a@b.co  \nnext\\\nline ftp://x.y",
  "definitions": "[x]: <https://e.org> 'title'\n[y]:\n  https://e.org\n  \"t\"\n[z]: https://e.org (t)\n\n[x] [y] [z]",
  "CRLF and tabs": "Title\r\n===\r\n\r\n\t- tab\r\n-\tx\r\n",
};

const FRAGMENTS = [
  "text", "more words here", "===", "---", "  ---", "    ---", "- item", "  - nested", "1. one", "> quote",
  "", "", "   ", "```", "~~~", "# head", "| a | b |", "|---|---|", "[d]: https://e.org", "<div>", "</div>",
  "***", "=", "- - -", "\t===", "see [d] and `c`", "*em* and **strong**", "<!-- c -->", "    code",
];

/** Documents from random lines of FRAGMENTS, the same every run. */
function* generated(count: number): Generator<string> {
  let seed = 12345;
  const next = (n: number) => {
    seed = (seed * 1103515245 + 12345) % 2 ** 31;
    return seed % n;
  };
  for (let i = 0; i < count; i++) {
    const lines = Array.from({ length: 2 + next(8) }, () => FRAGMENTS[next(FRAGMENTS.length)]!);
    yield lines.join("\n") + (next(2) ? "\n" : "");
  }
}

describe("the answer's lexer", () => {
  it.each(Object.entries(CORPUS))("gives marked's tokens and HTML: %s", (_, text) => {
    const { fast, plain } = both(text);
    expect(fast.html).toBe(plain.html);
    expect(fast.tokens).toEqual(plain.tokens);
  });

  it("gives marked's HTML for generated documents", () => {
    for (const text of generated(1500)) {
      const { fast, plain } = both(text);
      expect(fast.html, JSON.stringify(text)).toBe(plain.html);
    }
  });

  it("gives marked's HTML for a long mixed answer", () => {
    const text = Object.values(CORPUS).join("\n\n").repeat(20);
    expect(both(text).fast.html).toBe(both(text).plain.html);
  });
});

describe("sticky twins", () => {
  it.each([
    ["^a", true],
    ["^a|^b", true],
    ["^(?:a|b)c", true],
    ["^a|b", false],
    ["a", false],
    ["^a|", false],
    ["(?:^a)|^b", false],
    ["^[|]|x", false],
    ["^[\\]|]x", true],
    ["^a\\|b", true],
    ["^[^|]|^b", true],
  ])("%s is anchored: %s", (source, anchored) => {
    expect(startsAnchored(source)).toBe(anchored);
  });

  it("keep multiline, global and unanchored expressions", () => {
    for (const rule of [/^a/m, /^a/g, /a|^b/]) expect(fromStart(rule)).toBe(rule);
  });

  it("match from the start whatever lastIndex was left", () => {
    const rule = fromStart(/^(a+)(b)?/);
    expect(rule.flags).toContain("y");
    expect(rule.exec("aab")?.slice()).toEqual(["aab", "aa", "b"]);
    expect(rule.exec("ab")?.slice()).toEqual(["ab", "a", "b"]);
    expect(rule.exec("xab")).toBeNull();
    expect(rule.test("a")).toBe(true);
  });
});

describe("the setext heading test", () => {
  it("relies on marked's heading text never crossing a blank line", () => {
    const { gfm, normal } = Lexer.rules.block;
    for (const rule of [gfm.lheading, gfm.lheadingAfterDef, normal.lheading, normal.lheadingAfterDef]) {
      expect(rule.source).toContain(String.raw`((?:.|\n(?![ \t]*\n|`);
      expect(rule.source.endsWith(String.raw`)\n {0,3}(=+|-+)[ \t]*(?:\n+|$)`)).toBe(true);
    }
  });

  it.each([
    ["a\n===", true],
    ["a\nb\n  --- \nc", true],
    ["a\n\n===", false],
    ["a\n \t\n---", false],
    ["a\n    ---", false],
    ["a\n=-", false],
    ["a", false],
  ])("%j may start a setext heading: %s", (src, may) => {
    expect(maySetextHeading(src)).toBe(may);
  });
});
