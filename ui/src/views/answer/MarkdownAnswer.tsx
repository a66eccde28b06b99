import { memo, useLayoutEffect, useRef } from "react";
import { timed } from "../../services/pageTiming";
import { AnswerRenderer, type AnswerHtml } from "./renderMarkdown";
import "./answer.css";

/**
 * Keeps an element's content equal to `final + live` while touching only what changed:
 * final HTML is appended once, and only the live part's nodes are replaced.
 */
class AnswerDom {
  #element: HTMLElement;
  #epoch = -1;
  #finalLength = 0;
  #finalNodes = 0;

  constructor(element: HTMLElement) {
    this.#element = element;
  }

  show({ epoch, final, live }: AnswerHtml): void {
    const element = this.#element;
    if (epoch !== this.#epoch) {
      element.replaceChildren();
      this.#epoch = epoch;
      this.#finalLength = 0;
      this.#finalNodes = 0;
    }
    while (element.childNodes.length > this.#finalNodes) element.lastChild!.remove();
    if (final.length > this.#finalLength) {
      element.insertAdjacentHTML("beforeend", final.slice(this.#finalLength));
      this.#finalLength = final.length;
      this.#finalNodes = element.childNodes.length;
    }
    element.insertAdjacentHTML("beforeend", live);
  }
}

/** The answer rendered from Markdown whenever its text changes (before the panel measures itself). */
export const MarkdownAnswer = memo(function MarkdownAnswer({ text }: { text: string }) {
  const element = useRef<HTMLDivElement>(null);
  const renderer = useRef<AnswerRenderer | null>(null);
  const dom = useRef<AnswerDom | null>(null);
  useLayoutEffect(() => {
    renderer.current ??= new AnswerRenderer();
    dom.current ??= new AnswerDom(element.current!);
    const html = renderer.current.render(text);
    timed("answer: DOM", () => dom.current!.show(html));
  }, [text]);
  return <div ref={element} className="answer" data-answer />;
});
