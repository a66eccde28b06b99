import { useLayoutEffect, useState, type RefObject } from "react";
import { resizeWindow } from "../../bridge/program";

export const PANEL_WIDTH = 550;
/** Room below the panel for a picker's menu, which opens inside the window. */
export const MENU_ROOM = 120;

/**
 * Fits the window to the panel: after each update that changed one of `changes`, the
 * container's height (plus room for an open menu) is sent with resize_window when it
 * differs from the height last sent. A failed resize is tried again at the next update.
 */
export function useWindowHeight(container: RefObject<HTMLElement | null>, menuOpen: boolean, changes: unknown[]): void {
  const [lastHeight, setLastHeight] = useState<number | null>(null);
  useLayoutEffect(() => {
    const element = container.current;
    if (!element) return;
    const height = element.getBoundingClientRect().height + (menuOpen ? MENU_ROOM : 0);
    if (height === lastHeight) return;
    resizeWindow(PANEL_WIDTH, height).then(
      () => setLastHeight(height),
      () => undefined,
    );
    // Only the listed changes re-measure: an error shown or a generation starting does not.
  }, [lastHeight, menuOpen, ...changes]);
}
