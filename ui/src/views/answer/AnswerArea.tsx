import { useEffect, useLayoutEffect } from "react";
import { useStickToBottom } from "use-stick-to-bottom";
import { spanEnd, spanStart } from "../../services/pageTiming";
import { MarkdownAnswer } from "./MarkdownAnswer";
import { useAnswerPerFrame, type AnswerSource } from "./useAnswerPerFrame";

interface AnswerAreaProps {
  /** Changes with each new quick question. */
  exchangeId: number;
  question: string;
  /** Where the growing answer is held; keep it the same object from one render to the next. */
  answer: AnswerSource;
  /** The user stopped the answer: it is marked as cut short. */
  stopped: boolean;
  /** Called after each change of the answer's DOM, before the frame is drawn. */
  onShown(): void;
}

/**
 * The quick question and its answer, at most 192 px high. While the answer grows the area
 * follows its end with a spring, until the user scrolls up or selects; scrolling back to
 * within 70 px of the end follows again.
 */
export const ANSWER_STOPPED = "Stopped";

export function AnswerArea({ exchangeId, question, answer: source, stopped, onShown }: AnswerAreaProps) {
  const answer = useAnswerPerFrame(source);
  const renderStarted = spanStart();
  // After the answer's own layout effect has replaced its DOM.
  useLayoutEffect(() => {
    onShown();
    spanEnd("answer: render", renderStarted);
  }, [answer, stopped, onShown]);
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
        {stopped && (
          <p data-stopped className="mt-1 text-xs italic text-text-tertiary">
            {ANSWER_STOPPED}
          </p>
        )}
      </div>
    </div>
  );
}
