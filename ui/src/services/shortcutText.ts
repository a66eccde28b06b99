import { os } from "../bridge/os";
import { summonShortcut } from "../bridge/shortcut";

/** How the summon shortcut in use is written for the user. */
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

/** "Ctrl+Alt+K" as the key cap and the badge write it. */
export function shortcutTextOf(shortcut: string): ShortcutText {
  return { keys: shortcut.split("+").join(" + "), badge: shortcut };
}

/** The shortcut in use; the platform's default where the program cannot say. */
export async function shortcutText(): Promise<ShortcutText> {
  try {
    return shortcutTextOf(await summonShortcut.current());
  } catch {
    try {
      return shortcutTextFor((await os.info()).platform);
    } catch {
      return OTHERS;
    }
  }
}

export const DEFAULT_SHORTCUT_TEXT = OTHERS;

type KeyPress = Pick<KeyboardEvent, "code" | "ctrlKey" | "altKey" | "shiftKey" | "metaKey">;

const MODIFIERS: ["ctrlKey" | "altKey" | "shiftKey" | "metaKey", string][] = [
  ["ctrlKey", "Ctrl"],
  ["altKey", "Alt"],
  ["shiftKey", "Shift"],
  ["metaKey", "Super"],
];

/**
 * The shortcut a key press makes, by the key's place on a US keyboard (as the native
 * grab takes it, whatever the layout): null while only modifiers are down or for a key a
 * shortcut cannot use.
 */
export function shortcutFromKey(event: KeyPress): string | null {
  const code = event.code;
  let key: string | null = null;
  if (/^Key[A-Z]$/.test(code)) key = code.slice(3);
  else if (/^Digit[0-9]$/.test(code)) key = code.slice(5);
  else if (/^F([1-9]|1[0-2])$/.test(code)) key = code;
  else if (code === "Space") key = "Space";
  if (key === null) return null;
  const modifiers = MODIFIERS.filter(([flag]) => event[flag]).map(([, name]) => name);
  return [...modifiers, key].join("+");
}
