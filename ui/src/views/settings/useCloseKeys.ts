import { useEffect } from "react";
import { hideSettingsFromKeyboard } from "../../services/settingsActions";

/** True for Ctrl or Cmd with exactly "q" or "w" (Shift gives "Q" or "W" and is left alone). */
export function isCloseKey(event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey">): boolean {
  return (event.ctrlKey || event.metaKey) && (event.key === "q" || event.key === "w");
}

/**
 * Hides the settings window on its close keys, before any element of the page sees them,
 * and on Escape as the panel hides: after the page's elements, so an open menu that
 * Escape closes keeps the window.
 */
export function useCloseKeys(): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isCloseKey(event)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      void hideSettingsFromKeyboard();
    };
    const onEscape = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented || event.isComposing) return;
      event.preventDefault();
      void hideSettingsFromKeyboard();
    };
    document.addEventListener("keydown", onKeyDown, { capture: true });
    window.addEventListener("keydown", onEscape);
    return () => {
      document.removeEventListener("keydown", onKeyDown, { capture: true });
      window.removeEventListener("keydown", onEscape);
    };
  }, []);
}
