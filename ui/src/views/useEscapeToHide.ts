import { useEffect, useRef } from "react";
import { hideWindow } from "../bridge/program";

/**
 * Escape hides the panel. The listener sits on the window in the bubble phase, so elements
 * that handle Escape themselves (an open menu closing) stop or mark the event first.
 * `before` gets the key first and answers true when it used it (a running answer stopped),
 * so the next Escape hides.
 */
export function useEscapeToHide(before?: () => boolean): void {
  const first = useRef(before);
  useEffect(() => {
    first.current = before;
  });
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented || event.isComposing) return;
      event.preventDefault();
      if (first.current?.()) return;
      // A hide that fails leaves the panel open; it is not reported.
      hideWindow().catch(() => undefined);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);
}
