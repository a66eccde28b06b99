import { settingsStore, StoreKey } from "./store/settingsStore";

export interface HistoryEntry {
  prompt: string;
  createdAt: number;
}

export const HISTORY_LIMIT = 100;

function isEntry(value: unknown): value is HistoryEntry {
  if (typeof value !== "object" || value === null) return false;
  const entry = value as Partial<HistoryEntry>;
  return typeof entry.prompt === "string" && entry.prompt !== "" && typeof entry.createdAt === "number";
}

/** The stored history as a list, newest first; entries of another shape are skipped. */
export function parseHistory(stored: unknown): HistoryEntry[] {
  return Array.isArray(stored) ? stored.filter(isEntry) : [];
}

export async function readPromptHistory(): Promise<HistoryEntry[]> {
  return parseHistory(await settingsStore.get(StoreKey.promptHistory));
}

/** The history with `prompt` recorded in front, or null when there is nothing to record. */
export function withPrompt(history: HistoryEntry[], prompt: string, now: number): HistoryEntry[] | null {
  const trimmed = prompt.trim();
  if (trimmed === "") return null;
  return [{ prompt: trimmed, createdAt: now }, ...history].slice(0, HISTORY_LIMIT);
}

/**
 * Records a sent prompt and answers the new history (null when nothing was recorded).
 * The read-modify-write is not atomic across windows; only the panel appends.
 */
export async function appendPromptHistory(prompt: string, now = Date.now()): Promise<HistoryEntry[] | null> {
  if (prompt.trim() === "") return null;
  const next = withPrompt(await readPromptHistory(), prompt, now);
  if (next === null) return null;
  await settingsStore.set(StoreKey.promptHistory, next);
  return next;
}
