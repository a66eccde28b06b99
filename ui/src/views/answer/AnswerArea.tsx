import { useEffect } from "react";
import { useStickToBottom } from "use-stick-to-bottom";
import { MarkdownAnswer } from "./MarkdownAnswer";

interface AnswerAreaProps {
  /** Changes with each new quick question. */
  exchangeId: number;
  question: string;
  answer: string;
}

/**
 * The quick question and its answer, at most 192 px high. While the answer grows the area
 * follows its end with a spring, until the user scrolls up or selects; scrolling back to
 * within 70 px of the end follows again.
 */
export function AnswerArea({ exchangeId, question, answer }: AnswerAreaProps) {
  // The library's defaults are the panel's spring: damping 0.7, stiffness 0.05, mass 1.25.
  const { scrollRef, contentRef, scrollToBottom } = useStickToBottom({ initial: "instant", resize: "smooth" });

  // A new quick question starts at the end and follows it.
  useEffect(() => {
    void scrollToBottom("instant");
  }, [exchangeId, scrollToBottom]);

  return (
    <div ref={scrollRef} data-answer-area className="max-h-48 overflow-y-auto" data-no-drag>
      <div ref={contentRef}>
        <p className="mb-2 text-sm italic text-text-secondary" data-question>
          {question}
        </p>
        <MarkdownAnswer text={answer} />
      </div>
    </div>
  );
}
