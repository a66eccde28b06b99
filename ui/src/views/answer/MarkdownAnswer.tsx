import { memo, useLayoutEffect, useRef } from "react";
import { AnswerDom } from "./answerDom";
import { AnswerRenderer } from "./renderMarkdown";
import "./answer.css";

/** The answer rendered from Markdown whenever its text changes (before the panel measures itself). */
export const MarkdownAnswer = memo(function MarkdownAnswer({ text }: { text: string }) {
  const host = useRef<HTMLDivElement>(null);
  const renderer = useRef<AnswerRenderer | null>(null);
  const dom = useRef<AnswerDom | null>(null);
  useLayoutEffect(() => {
    renderer.current ??= new AnswerRenderer();
    dom.current ??= new AnswerDom(host.current!);
    dom.current.show(renderer.current.render(text));
  }, [text]);
  return <div ref={host} />;
});
