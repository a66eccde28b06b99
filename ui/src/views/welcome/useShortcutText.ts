import { useEffect, useState } from "react";
import { summonShortcut } from "../../bridge/shortcut";
import { DEFAULT_SHORTCUT_TEXT, shortcutText, shortcutTextOf, type ShortcutText } from "../../services/shortcutText";

/** The summon shortcut in use, followed when Settings changes it. */
export function useShortcutText(): ShortcutText {
  const [text, setText] = useState(DEFAULT_SHORTCUT_TEXT);
  useEffect(() => {
    let mounted = true;
    void shortcutText().then((value) => {
      if (mounted) setText(value);
    });
    const stop = summonShortcut.onChanged((shortcut) => setText(shortcutTextOf(shortcut)));
    return () => {
      mounted = false;
      stop();
    };
  }, []);
  return text;
}
