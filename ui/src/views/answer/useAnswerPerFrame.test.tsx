import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { ANSWER_FRAME_MS, useAnswerPerFrame, type AnswerSource, type GrowingAnswer } from "./useAnswerPerFrame";

/** A source whose answer the test sets, telling its listeners at once. */
function scriptedSource(first: GrowingAnswer | null) {
  let now = first;
  const listeners = new Set<() => void>();
  const source: AnswerSource = {
    current: () => now,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
  const set = (next: GrowingAnswer | null) =>
    act(() => {
      now = next;
      for (const listener of [...listeners]) listener();
    });
  return { source, set, listeners };
}

const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
});
afterEach(() => {
  vi.useRealTimers();
});

it("renders the chunks of one frame together at its end, and a chunk after a quiet frame at once", () => {
  const { source, set } = scriptedSource({ id: 1, answer: "" });
  const { result } = renderHook(() => useAnswerPerFrame(source));
  set({ id: 1, answer: "a" });
  advance(5);
  set({ id: 1, answer: "ab" });
  expect(result.current).toBe("");
  advance(ANSWER_FRAME_MS - 6);
  expect(result.current).toBe("");
  advance(1);
  expect(result.current).toBe("ab");

  advance(ANSWER_FRAME_MS);
  set({ id: 1, answer: "abc" });
  expect(result.current).toBe("abc");
});

it("takes a new question's answer at once and drops the previous one's pending frame", () => {
  const { source, set } = scriptedSource({ id: 1, answer: "" });
  const { result } = renderHook(() => useAnswerPerFrame(source));
  set({ id: 1, answer: "old answer" });
  set({ id: 2, answer: "new" });
  expect(result.current).toBe("new");
  expect(vi.getTimerCount()).toBe(0);
  set(null);
  expect(result.current).toBe("");
});

it("stops listening and drops a pending frame when it goes away", () => {
  const { source, set, listeners } = scriptedSource({ id: 1, answer: "first" });
  const { result, unmount } = renderHook(() => useAnswerPerFrame(source));
  expect(result.current).toBe("first");
  set({ id: 1, answer: "first and more" });
  unmount();
  expect(listeners.size).toBe(0);
  expect(vi.getTimerCount()).toBe(0);
});
