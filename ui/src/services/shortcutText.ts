import { os } from "../bridge/os";

/** How the summon shortcut this build grabs is written for the user. */
export interface ShortcutText {
  /** In a key cap: "Ctrl + J". */
  keys: string;
  /** In the small round badge. */
  badge: string;
}

const MAC: ShortcutText = { keys: "Cmd + J", badge: "⌘J" };
const OTHERS: ShortcutText = { keys: "Ctrl + J", badge: "Ctrl+J" };

export function shortcutTextFor(platform: string): ShortcutText {
  return platform === "macos" ? MAC : OTHERS;
}

/** The platform's shortcut text; builds other than macOS grab Ctrl+J, so that is the default. */
export async function shortcutText(): Promise<ShortcutText> {
  try {
    return shortcutTextFor((await os.info()).platform);
  } catch {
    return OTHERS;
  }
}

export const DEFAULT_SHORTCUT_TEXT = OTHERS;
