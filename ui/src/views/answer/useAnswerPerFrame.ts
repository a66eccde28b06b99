import { useEffect, useRef, useState } from "react";

/** One quick question's answer as it grows. */
export interface GrowingAnswer {
  /** Changes with each new quick question. */
  id: number;
  answer: string;
}

/** Where a growing answer is held: read at any time, and told of every change. */
export interface AnswerSource {
  /** The answer now; null when there is none. */
  current(): GrowingAnswer | null;
  /** Calls `listener` after each change; answers a function that stops it. */
  subscribe(listener: () => void): () => void;
}

/** At most one render of a growing answer per this many milliseconds (a frame). */
export const ANSWER_FRAME_MS = 16;

/**
 * The answer, taken from `source` at most once a frame: chunks that arrive faster than that
 * are rendered together. A new quick question's (empty) answer is taken at once.
 * A timer, not requestAnimationFrame: the panel's page does not always get animation frames
 * (no frame clock under some X servers), and an answer must not wait for one.
 */
export function useAnswerPerFrame(source: AnswerSource): string {
  const [answer, setAnswer] = useState(() => source.current()?.answer ?? "");
  const shown = useRef({ id: source.current()?.id, answer, at: -Infinity });
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    const take = () => {
      timer = null;
      const growing = source.current();
      shown.current = { id: growing?.id, answer: growing?.answer ?? "", at: performance.now() };
      setAnswer(shown.current.answer);
    };
    const stop = source.subscribe(() => {
      const growing = source.current();
      const wait = shown.current.at + ANSWER_FRAME_MS - performance.now();
      if (growing?.id !== shown.current.id || wait <= 0) {
        if (timer !== null) clearTimeout(timer);
        take();
      } else if (timer === null && (growing?.answer ?? "") !== shown.current.answer) {
        timer = setTimeout(take, wait);
      }
    });
    take();
    return () => {
      stop();
      if (timer !== null) clearTimeout(timer);
    };
  }, [source]);
  return answer;
}
