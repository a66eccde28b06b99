import { memo, useMemo } from "react";
import { renderMarkdown } from "./renderMarkdown";
import "./answer.css";

/** The whole answer rendered again from Markdown whenever its text changes. */
export const MarkdownAnswer = memo(function MarkdownAnswer({ text }: { text: string }) {
  const html = useMemo(() => renderMarkdown(text), [text]);
  return <div className="answer" data-answer dangerouslySetInnerHTML={{ __html: html }} />;
});
