// Browsing the prompt history with Arrow Up and Down in the prompt box, over the panel's
// copy of the stored history: the key rules, and the class that applies them to the panel.

import { readPromptHistory, type HistoryEntry } from "../../services/promptHistory";

export interface BrowseState {
  prompt: string;
  /** The entry shown (0 is the newest), or null when not browsing. */
  historyIndex: number | null;
  /** The box's text as it was when browsing began. */
  unsentText: string;
}

/** The part of the panel's state that browsing reads and writes. */
export interface HistoryState extends BrowseState {
  /** The stored history as last read, newest first. */
  history: HistoryEntry[];
}

/** Not browsing, with no text to return to. */
export const NOT_BROWSING = { historyIndex: null, unsentText: "" } as const;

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

/** The rules above applied to the panel's state: `read` gives it, `write` merges a change into it. */
export class HistoryBrowsing {
  #read: () => HistoryState;
  #write: (change: Partial<HistoryState>) => void;

  constructor(read: () => HistoryState, write: (change: Partial<HistoryState>) => void) {
    this.#read = read;
    this.#write = write;
  }

  /** Reads the stored history into the copy. */
  async reload(): Promise<void> {
    try {
      this.#write({ history: await readPromptHistory() });
    } catch {
      // The copy keeps its last value; the next summon reads again.
    }
  }

  /** Arrow Up at `caret`; true when the key's own effect is to be suppressed. */
  older(caret: number): boolean {
    return this.#apply(browseOlder(this.#browse(), this.#read().history, caret));
  }

  /** Arrow Down at `caret`; true when the key's own effect is to be suppressed. */
  newer(caret: number): boolean {
    return this.#apply(browseNewer(this.#browse(), this.#read().history, caret));
  }

  /** The state after the user set the box's text, for the caller to write with its own change. */
  afterEdit(text: string): BrowseState {
    return edited(this.#browse(), text);
  }

  /**
   * A sent prompt was recorded, giving the stored history (null when nothing was recorded).
   * The copy follows the store whenever the write lands; browsing ends only while the panel
   * is still in the use that sent it.
   */
  recorded(history: HistoryEntry[] | null, sameUse: boolean): void {
    const change: Partial<HistoryState> = history ? { history } : {};
    if (sameUse) Object.assign(change, NOT_BROWSING);
    this.#write(change);
  }

  // Only the browsing fields: the rules hand back the state they were given.
  #browse(): BrowseState {
    const { prompt, historyIndex, unsentText } = this.#read();
    return { prompt, historyIndex, unsentText };
  }

  #apply(next: BrowseResult): boolean {
    if (next) this.#write(next);
    return next !== null;
  }
}
