// Browsing the prompt history with Arrow Up and Down in the prompt box.

import type { HistoryEntry } from "../../services/promptHistory";

export interface BrowseState {
  prompt: string;
  /** The entry shown (0 is the newest), or null when not browsing. */
  historyIndex: number | null;
  /** The box's text as it was when browsing began. */
  unsentText: string;
}

/** The outcome of a key: null when the key keeps its own effect, else the state after it. */
export type BrowseResult = BrowseState | null;

/** Arrow Up: acts only with no line break before the caret and a history to show. */
export function browseOlder(state: BrowseState, history: HistoryEntry[], caret: number): BrowseResult {
  if (state.prompt.slice(0, caret).includes("\n") || history.length === 0) return null;
  const next = (state.historyIndex ?? -1) + 1;
  if (next >= history.length) return state;
  return {
    prompt: history[next]!.prompt,
    historyIndex: next,
    unsentText: state.historyIndex === null ? state.prompt : state.unsentText,
  };
}

/** Arrow Down: acts only with no line break after the caret, while browsing or with an empty box. */
export function browseNewer(state: BrowseState, history: HistoryEntry[], caret: number): BrowseResult {
  if (state.prompt.slice(caret).includes("\n")) return null;
  const { historyIndex } = state;
  if (historyIndex === null) return state.prompt === "" ? state : null;
  if (historyIndex > 0) {
    const entry = history[historyIndex - 1];
    // The history was re-read while browsing and is shorter now: back to the unsent text.
    if (!entry) return { prompt: state.unsentText, historyIndex: null, unsentText: state.unsentText };
    return { ...state, prompt: entry.prompt, historyIndex: historyIndex - 1 };
  }
  return { prompt: state.unsentText, historyIndex: null, unsentText: state.unsentText };
}

/** The user changed the text: browsing ends, and the edited text is what a later browse returns to. */
export function edited(state: BrowseState, text: string): BrowseState {
  if (state.historyIndex === null) return { ...state, prompt: text };
  return { prompt: text, historyIndex: null, unsentText: text };
}
