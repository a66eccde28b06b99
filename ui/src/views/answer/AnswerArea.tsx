import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { useStickToBottom } from "use-stick-to-bottom";
import { spanEnd, spanStart, timed } from "../../services/pageTiming";
import { CopyButton } from "./CopyButton";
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
  /** The answer is still coming (it gets its copy button at the end). */
  running: boolean;
}

/**
 * The quick question and its answer, at most 192 px high. While the answer grows the area
 * follows its end with a spring, until the user scrolls up or selects; scrolling back to
 * within 70 px of the end follows again.
 */
export const ANSWER_STOPPED = "Stopped";

interface CodeCopyButtonProps {
  index: number;
  /** Where its code block starts in the answer. */
  top: number;
  code(index: number): string;
}

/** A code block's copy button: a growing answer renders again only the buttons whose block moved. */
const CodeCopyButton = memo(function CodeCopyButton({ index, top, code }: CodeCopyButtonProps) {
  return (
    <CopyButton
      label="Copy code"
      text={() => code(index)}
      className="code-copy absolute right-1"
      style={{ top: top + 4 }}
    />
  );
});

export function AnswerArea({ exchangeId, question, answer: source, stopped, onShown, running }: AnswerAreaProps) {
  const answer = useAnswerPerFrame(source);
  const rendered = useRef<HTMLDivElement>(null);
  // Where each code block starts, for its copy button: laid over the sanitised answer,
  // which is never changed after sanitising.
  const [codeTops, setCodeTops] = useState<readonly number[]>([]);
  // The area's height when the tops were last read: a change the answer's own update did not
  // make (the width the area gets when the window is first shown) may move the code blocks.
  const measuredHeight = useRef(-1);
  const measureCodeTops = useCallback(() => {
    const area = rendered.current;
    if (!area) return;
    // Apart, for the render benchmark: the style and layout the first read forces.
    measuredHeight.current = timed("answer: layout", () => area.offsetHeight);
    const tops = timed("answer: code tops", () =>
      [...area.querySelectorAll<HTMLElement>("[data-answer] pre")].map((pre) => pre.offsetTop),
    );
    setCodeTops((current) => (current.join() === tops.join() ? current : tops));
  }, []);
  useEffect(() => {
    const area = rendered.current;
    if (!area || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => {
      if (area.offsetHeight !== measuredHeight.current) measureCodeTops();
    });
    observer.observe(area);
    return () => observer.disconnect();
  }, [measureCodeTops]);
  const renderStarted = spanStart();
  // After the answer's own layout effect has replaced its DOM.
  useLayoutEffect(() => {
    measureCodeTops();
    onShown();
    spanEnd("answer: render", renderStarted);
    // The end of the answer brings its copy button (and a stop its mark): the panel measures itself again then too.
  }, [answer, stopped, onShown, running, measureCodeTops]);
  const codeText = useCallback(
    (index: number) => rendered.current?.querySelectorAll("[data-answer] pre")[index]?.textContent ?? "",
    [],
  );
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
        <div ref={rendered} className="relative">
          <MarkdownAnswer text={answer} />
          {codeTops.map((top, index) => (
            <CodeCopyButton key={index} index={index} top={top} code={codeText} />
          ))}
        </div>
        {!running && (stopped || answer !== "") && (
          <div className="flex items-center justify-between">
            {stopped ? (
              <p data-stopped className="mt-1 text-xs italic text-text-tertiary">
                {ANSWER_STOPPED}
              </p>
            ) : (
              <span />
            )}
            {answer !== "" && <CopyButton label="Copy answer" text={() => source.current()?.answer ?? ""} />}
          </div>
        )}
      </div>
    </div>
  );
}
