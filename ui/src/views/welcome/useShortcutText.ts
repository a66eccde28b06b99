import { useEffect, useState } from "react";
import { DEFAULT_SHORTCUT_TEXT, shortcutText, type ShortcutText } from "../../services/shortcutText";

export function useShortcutText(): ShortcutText {
  const [text, setText] = useState(DEFAULT_SHORTCUT_TEXT);
  useEffect(() => {
    let mounted = true;
    void shortcutText().then((value) => {
      if (mounted) setText(value);
    });
    return () => {
      mounted = false;
    };
  }, []);
  return text;
}
