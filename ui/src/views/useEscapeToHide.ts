import { useEffect } from "react";
import { hideWindow } from "../bridge/program";

/**
 * Escape hides the panel. The listener sits on the window in the bubble phase, so elements
 * that handle Escape themselves (an open menu closing) stop or mark the event first.
 */
export function useEscapeToHide(): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented || event.isComposing) return;
      event.preventDefault();
      // A hide that fails leaves the panel open; it is not reported.
      hideWindow().catch(() => undefined);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);
}
