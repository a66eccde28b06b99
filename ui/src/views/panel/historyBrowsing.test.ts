import { afterEach, describe, expect, it } from "vitest";
import { installFakeNative, type FakeNative } from "../../test/fakeNative";
import { HistoryBrowsing, type HistoryState } from "./historyBrowsing";

const HISTORY = ["newest", "middle", "oldest"].map((prompt, i) => ({ prompt, createdAt: 3 - i }));

/** Browsing over a plain state, as the panel model holds it. */
function browsing(start: Partial<HistoryState> = {}) {
  let state: HistoryState = { prompt: "", historyIndex: null, unsentText: "", history: HISTORY, ...start };
  const browser = new HistoryBrowsing(
    () => state,
    (change) => {
      state = { ...state, ...change };
    },
  );
  return { browser, state: () => state };
}

describe("the arrow keys", () => {
  it.each<[string, Partial<HistoryState>, "up" | "down", number, boolean, Partial<HistoryState>]>([
    ["Up from unsent text shows the newest", { prompt: "draft" }, "up", 5, true, { prompt: "newest", historyIndex: 0, unsentText: "draft" }],
    ["Up while browsing keeps the unsent text", { prompt: "newest", historyIndex: 0, unsentText: "draft" }, "up", 0, true, { prompt: "middle", historyIndex: 1, unsentText: "draft" }],
    ["Up on the oldest stays", { prompt: "oldest", historyIndex: 2, unsentText: "draft" }, "up", 0, true, { prompt: "oldest", historyIndex: 2 }],
    ["Up below a line break moves the caret", { prompt: "a\nb" }, "up", 3, false, { prompt: "a\nb", historyIndex: null }],
    ["Up without a history moves the caret", { history: [] }, "up", 0, false, { prompt: "", historyIndex: null }],
    ["Down from an older entry shows a newer one", { prompt: "oldest", historyIndex: 2, unsentText: "draft" }, "down", 0, true, { prompt: "middle", historyIndex: 1, unsentText: "draft" }],
    ["Down from the newest returns to the unsent text", { prompt: "newest", historyIndex: 0, unsentText: "draft" }, "down", 6, true, { prompt: "draft", historyIndex: null }],
    ["Down above a line break moves the caret", { prompt: "a\nb", historyIndex: 1 }, "down", 0, false, { prompt: "a\nb", historyIndex: 1 }],
    ["Down in an empty box does nothing else", {}, "down", 0, true, { prompt: "", historyIndex: null }],
    ["Down in a box with text moves the caret", { prompt: "draft" }, "down", 5, false, { prompt: "draft", historyIndex: null }],
    ["Down after the history shrank returns to the unsent text", { prompt: "gone", historyIndex: 5, unsentText: "draft" }, "down", 0, true, { prompt: "draft", historyIndex: null }],
  ])("%s", (_, start, key, caret, suppressed, after) => {
    const { browser, state } = browsing(start);
    expect(key === "up" ? browser.older(caret) : browser.newer(caret)).toBe(suppressed);
    expect(state()).toMatchObject(after);
  });

  it("ends browsing at an edit, and returns to the edited text", () => {
    const { browser, state } = browsing({ prompt: "middle", historyIndex: 1, unsentText: "draft" });
    expect(browser.afterEdit("middle, changed")).toEqual({ prompt: "middle, changed", historyIndex: null, unsentText: "middle, changed" });
    const notBrowsing = browsing({ prompt: "dra", unsentText: "" });
    expect(notBrowsing.browser.afterEdit("draft")).toEqual({ prompt: "draft", historyIndex: null, unsentText: "" });
    // afterEdit leaves writing to the caller.
    expect(state().prompt).toBe("middle");
  });
});

describe("the copy of the stored history", () => {
  it.each([
    ["in the same use ends browsing", true, { historyIndex: null, unsentText: "" }],
    ["after a hide keeps the browsing of the new use", false, { historyIndex: 1, unsentText: "draft" }],
  ])("takes a recorded prompt's history, and %s", (_, sameUse, browsingAfter) => {
    const { browser, state } = browsing({ prompt: "middle", historyIndex: 1, unsentText: "draft" });
    const recorded = [{ prompt: "sent", createdAt: 4 }, ...HISTORY];
    browser.recorded(recorded, sameUse);
    expect(state()).toMatchObject({ history: recorded, prompt: "middle", ...browsingAfter });
    browser.recorded(null, sameUse);
    expect(state().history).toBe(recorded);
  });

  let native: FakeNative | null = null;
  afterEach(() => native?.uninstall());

  it("reloads from the store, and keeps the last copy when the read fails", async () => {
    let stored: unknown = [{ prompt: "from another window", createdAt: 5 }, { prompt: "" }];
    native = installFakeNative({
      "store.get": () => {
        if (stored instanceof Error) throw stored;
        return stored;
      },
    });
    const { browser, state } = browsing({ history: [] });
    await browser.reload();
    expect(state().history).toEqual([{ prompt: "from another window", createdAt: 5 }]);
    stored = new Error("store gone");
    await browser.reload();
    expect(state().history).toEqual([{ prompt: "from another window", createdAt: 5 }]);
  });
});
