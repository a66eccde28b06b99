import { render } from "@testing-library/react";
import { expect, it } from "vitest";
import { MarkdownAnswer } from "./MarkdownAnswer";
import { renderMarkdown } from "./renderMarkdown";

const TEXT =
  "# Title\n\nFirst paragraph.\n\n- a\n- b\n\n```js\nconst x = 1;\n```\n\nLast [link][l].\n\n[l]: https://example.org\n\nTail";

it("shows the whole rendering at every step and keeps the nodes of final blocks", () => {
  const { container, rerender } = render(<MarkdownAnswer text="" />);
  const answer = () => container.querySelector("[data-answer]")!;
  for (let at = 1; at <= TEXT.length; at += 4) {
    const text = TEXT.slice(0, at);
    rerender(<MarkdownAnswer text={text} />);
    expect(answer().innerHTML).toBe(renderMarkdown(text));
  }
  rerender(<MarkdownAnswer text={TEXT} />);
  expect(answer().innerHTML).toBe(renderMarkdown(TEXT));
  rerender(<MarkdownAnswer text={`${TEXT} more\n\nAnd more.\n\nEnd.`} />);
  const kept = answer().querySelector("h1");
  rerender(<MarkdownAnswer text={`${TEXT} more\n\nAnd more.\n\nEnd. Really.`} />);
  expect(answer().querySelector("h1")).toBe(kept);
  rerender(<MarkdownAnswer text="Something else." />);
  expect(answer().innerHTML).toBe("<p>Something else.</p>\n");
});

it("keeps a growing block's nodes and replaces a block that changes kind", () => {
  const { container, rerender } = render(<MarkdownAnswer text={"Intro.\n\nA growing **line"} />);
  const answer = () => container.querySelector("[data-answer]")!;
  const paragraph = answer().querySelectorAll("p")[1]!;
  const start = paragraph.firstChild;
  rerender(<MarkdownAnswer text={"Intro.\n\nA growing **line** and `code`"} />);
  expect(answer().querySelectorAll("p")[1]).toBe(paragraph);
  expect(paragraph.firstChild).toBe(start);
  expect(answer().innerHTML).toBe(renderMarkdown("Intro.\n\nA growing **line** and `code`"));
  rerender(<MarkdownAnswer text={"Intro.\n\nA growing **line** and `code`\n==="} />);
  expect(answer().querySelector("h1")).not.toBeNull();
  expect(answer().innerHTML).toBe(renderMarkdown("Intro.\n\nA growing **line** and `code`\n==="));
});
