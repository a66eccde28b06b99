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
