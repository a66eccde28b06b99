import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { useStickToBottom } from "use-stick-to-bottom";
import { usePanelModel } from "../panel/usePanelState";
import { spanEnd, spanStart } from "../../services/pageTiming";
import { MarkdownAnswer } from "./MarkdownAnswer";

interface AnswerAreaProps {
  /** Changes with each new quick question. */
  exchangeId: number;
  question: string;
  /** Called after each change of the answer's DOM, before the frame is drawn. */
  onShown(): void;
}

/** At most one render of a growing answer per this many milliseconds (a frame). */
export const ANSWER_FRAME_MS = 16;

/**
 * The shown answer, taken from the panel at most once a frame: chunks that arrive faster
 * than that are rendered together. A new quick question's (empty) answer is taken at once.
 * A timer, not requestAnimationFrame: the panel's page does not always get animation frames
 * (no frame clock under some X servers), and an answer must not wait for one.
 */
function useAnswerPerFrame(): string {
  const model = usePanelModel();
  const read = () => model.getState().exchange;
  const [answer, setAnswer] = useState(() => read()?.answer ?? "");
  const shown = useRef({ id: read()?.id, answer, at: -Infinity });
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    const take = () => {
      timer = null;
      const exchange = read();
      shown.current = { id: exchange?.id, answer: exchange?.answer ?? "", at: performance.now() };
      setAnswer(shown.current.answer);
    };
    const stop = model.subscribe(() => {
      const exchange = read();
      const wait = shown.current.at + ANSWER_FRAME_MS - performance.now();
      if (exchange?.id !== shown.current.id || wait <= 0) {
        if (timer !== null) clearTimeout(timer);
        take();
      } else if (timer === null && (exchange?.answer ?? "") !== shown.current.answer) {
        timer = setTimeout(take, wait);
      }
    });
    take();
    return () => {
      stop();
      if (timer !== null) clearTimeout(timer);
    };
  }, [model]);
  return answer;
}

/**
 * The quick question and its answer, at most 192 px high. While the answer grows the area
 * follows its end with a spring, until the user scrolls up or selects; scrolling back to
 * within 70 px of the end follows again.
 */
export function AnswerArea({ exchangeId, question, onShown }: AnswerAreaProps) {
  const answer = useAnswerPerFrame();
  const renderStarted = spanStart();
  // After the answer's own layout effect has replaced its DOM.
  useLayoutEffect(() => {
    onShown();
    spanEnd("answer: render", renderStarted);
  }, [answer, onShown]);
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
