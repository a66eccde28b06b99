import { invoke, listen } from "./transport";

/** The summon shortcut as the native layer holds it, written "Ctrl+Alt+K". */
export const summonShortcut = {
  current: () => invoke<string>("shortcut.summon"),
  /** Takes the new keys before the old ones are let go; rejects with the reason when they cannot be had. */
  set: (shortcut: string) => invoke<string>("shortcut.set_summon", { shortcut }),
  onChanged(handler: (shortcut: string) => void): () => void {
    return listen("summon_shortcut_changed", (payload) => {
      const shortcut = (payload as { shortcut?: unknown } | null)?.shortcut;
      if (typeof shortcut === "string") handler(shortcut);
    });
  },
};

/** How a preset's shortcut runs it: replacing the selection, or answering in the panel. */
export type PresetShortcutMode = "insert" | "quick-question";

export interface PresetShortcut {
  /** The preset's id as text. */
  id: string;
  name: string;
  /** "Ctrl+Alt+1". */
  shortcut: string;
  mode: PresetShortcutMode;
}

function parsePresetShortcuts(value: unknown): PresetShortcut[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (p): p is PresetShortcut =>
      typeof p === "object" &&
      p !== null &&
      typeof (p as PresetShortcut).id === "string" &&
      typeof (p as PresetShortcut).name === "string" &&
      typeof (p as PresetShortcut).shortcut === "string" &&
      ((p as PresetShortcut).mode === "insert" || (p as PresetShortcut).mode === "quick-question"),
  );
}

/** The presets' own shortcuts, kept by the native layer beside the summon shortcut. */
export const presetShortcuts = {
  list: async () => parsePresetShortcuts(await invoke<unknown>("shortcut.presets")),
  /**
   * Gives the preset these keys (null: none) and mode; rejects with the reason when the keys
   * cannot be had (another application's, the summon shortcut's or another preset's).
   */
  set: async (id: string, name: string, shortcut: string | null, mode: PresetShortcutMode) =>
    parsePresetShortcuts(await invoke<unknown>("shortcut.set_preset", { id, name, shortcut, mode })),
  onChanged(handler: (presets: PresetShortcut[]) => void): () => void {
    return listen("preset_shortcuts_changed", (payload) =>
      handler(parsePresetShortcuts((payload as { presets?: unknown } | null)?.presets)),
    );
  },
};
