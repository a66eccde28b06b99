import { useEffect, useState } from "react";
import { appWindow } from "../../bridge/window";
import { shortcutFromKey } from "../../services/shortcutText";

/**
 * Records one shortcut with real keys: while recording, the window holds the whole keyboard
 * (so keys other applications hold as shortcuts reach it too and can be refused with the
 * reason), the next key press with its modifiers is the shortcut (by the key's place on a US
 * keyboard), Escape gives up, and leaving the window gives up.
 */
export function useShortcutRecording(onRecorded: (shortcut: string) => void): [boolean, (on: boolean) => void] {
  const [recording, setRecording] = useState(false);

  useEffect(() => {
    if (!recording) return;
    appWindow.grabKeyboard(true).catch(() => undefined);
    const onKeyDown = (event: KeyboardEvent) => {
      // Every key belongs to the recorder now: none closes Settings or moves the focus.
      event.preventDefault();
      event.stopPropagation();
      if (event.isComposing || event.repeat) return;
      if (event.key === "Escape" && !event.ctrlKey && !event.altKey && !event.metaKey) {
        setRecording(false);
        return;
      }
      const shortcut = shortcutFromKey(event);
      if (shortcut === null) return;
      setRecording(false);
      onRecorded(shortcut);
    };
    const giveUp = () => setRecording(false);
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("blur", giveUp);
    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("blur", giveUp);
      appWindow.grabKeyboard(false).catch(() => undefined);
    };
  }, [recording, onRecorded]);

  return [recording, setRecording];
}

export const RECORDER_BUTTON =
  "min-w-[140px] rounded-md border px-3 py-1.5 text-sm font-medium transition-colors ";
export const RECORDER_IDLE = "border-border-primary bg-bg-secondary/50 text-text-primary hover:bg-bg-secondary";
export const RECORDER_LISTENING = "border-primary bg-primary/10 text-text-primary";
