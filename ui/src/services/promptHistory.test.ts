import { afterEach, describe, expect, it } from "vitest";
import { installFakeNative, type FakeNative } from "../test/fakeNative";
import { appendPromptHistory, HISTORY_LIMIT, parseHistory, withPrompt, type HistoryEntry } from "./promptHistory";

const entries = (count: number): HistoryEntry[] =>
  Array.from({ length: count }, (_, i) => ({ prompt: `prompt ${i}`, createdAt: 1000 - i }));

describe("recording a prompt", () => {
  it.each([
    ["an empty history", 0, 1],
    ["99 entries", 99, 100],
    ["100 entries", 100, 100],
    ["an over-long stored list", 130, 100],
  ])("on %s keeps the newest first and at most 100", (_, before, after) => {
    const history = withPrompt(entries(before), "new", 5000)!;
    expect(history).toHaveLength(after);
    expect(history[0]).toEqual({ prompt: "new", createdAt: 5000 });
    expect(history.slice(1)).toEqual(entries(before).slice(0, HISTORY_LIMIT - 1));
  });

  it.each([
    ["  spaced out \n", "spaced out"],
    ["keeps\ninner\tspace", "keeps\ninner\tspace"],
    ["   ", null],
    ["", null],
  ])("records %j as %j", (prompt, recorded) => {
    const history = withPrompt([], prompt, 1);
    expect(history === null ? null : history[0]!.prompt).toBe(recorded);
  });

  it("keeps repeats", () => {
    expect(withPrompt(withPrompt([], "same", 1)!, "same", 2)).toEqual([
      { prompt: "same", createdAt: 2 },
      { prompt: "same", createdAt: 1 },
    ]);
  });
});

it("reads a stored list, skipping entries of another shape", () => {
  expect(parseHistory(null)).toEqual([]);
  expect(parseHistory({ prompt: "x" })).toEqual([]);
  expect(
    parseHistory([{ prompt: "ok", createdAt: 1 }, { prompt: "", createdAt: 2 }, { prompt: 3, createdAt: 3 }, "text", null]),
  ).toEqual([{ prompt: "ok", createdAt: 1 }]);
});

describe("appending through the store", () => {
  let native: FakeNative;
  afterEach(() => native.uninstall());

  it("reads, prepends and writes back, and writes nothing for a blank prompt", async () => {
    let stored: unknown = entries(100);
    native = installFakeNative({
      "store.get": () => stored,
      "store.set": ({ value }) => {
        stored = value;
        return null;
      },
    });
    const next = await appendPromptHistory("  latest ", 7);
    expect(stored).toEqual(next);
    expect(next).toHaveLength(100);
    expect(next![0]).toEqual({ prompt: "latest", createdAt: 7 });
    expect(next![99]).toEqual(entries(100)[98]);

    expect(await appendPromptHistory(" \n ")).toBeNull();
    expect(native.callsOf("store.set")).toHaveLength(1);
  });
});
