import { useCallback, useEffect, useLayoutEffect, useState, type RefObject } from "react";
import { resizeWindow } from "../../bridge/program";

export const PANEL_WIDTH = 550;
/** Room below the panel for a picker's menu, which opens inside the window. */
export const MENU_ROOM = 120;

/**
 * Fits the window to the panel: after each update that changed one of `changes`, the
 * container's height (plus room for an open menu) is sent with resize_window when it
 * differs from the height last sent. A failed resize is tried again at the next update.
 * Answers a function that measures again after a change made outside these renders (an
 * answer's DOM growing).
 */
export function useWindowHeight(
  container: RefObject<HTMLElement | null>,
  menuOpen: boolean,
  changes: unknown[],
): () => void {
  const [lastHeight, setLastHeight] = useState<number | null>(null);
  // A change of the container's width (the window shown for the first time) counts as a change.
  const [relayouts, setRelayouts] = useState(0);
  useEffect(() => {
    const element = container.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    let width = element.getBoundingClientRect().width;
    const observer = new ResizeObserver(() => {
      const now = element.getBoundingClientRect().width;
      if (now === width) return;
      width = now;
      setRelayouts((n) => n + 1);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [container, ...changes]);
  useLayoutEffect(() => {
    const element = container.current;
    if (!element) return;
    const box = element.getBoundingClientRect();
    // A page in a window never shown yet is laid out without the window's width, and its
    // height means nothing; the first measure at the panel's width sends the size.
    if (Math.abs(box.width - PANEL_WIDTH) > 1) return;
    const height = box.height + (menuOpen ? MENU_ROOM : 0);
    if (height === lastHeight) return;
    resizeWindow(PANEL_WIDTH, height).then(
      () => setLastHeight(height),
      () => undefined,
    );
    // Only the listed changes re-measure: an error shown or a generation starting does not.
  }, [lastHeight, menuOpen, relayouts, ...changes]);
  return useCallback(() => setRelayouts((n) => n + 1), []);
}
