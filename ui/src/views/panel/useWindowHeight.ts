import { useCallback, useEffect, useLayoutEffect, useRef, type RefObject } from "react";
import { resizeWindow } from "../../bridge/program";
import { timed } from "../../services/pageTiming";

export const PANEL_WIDTH = 550;
/** Room below the panel for a picker's menu, which opens inside the window (a see-through one). */
export const MENU_ROOM = 120;

/**
 * Fits the window to the panel: after each update that changed one of `changes`, the
 * container's height (plus room for an open menu) is sent with resize_window when it
 * differs from the height last sent. A failed resize is tried again at the next measure.
 * Answers the measure itself, for changes made outside these renders (an answer's DOM
 * growing): it reads the box at once, so a growing answer re-renders nothing else.
 */
export function useWindowHeight(
  container: RefObject<HTMLElement | null>,
  menuOpen: boolean,
  changes: unknown[],
): () => void {
  const sent = useRef<number | null>(null);
  const menuRoom = useRef(menuOpen);
  menuRoom.current = menuOpen;
  const measure = useCallback(() => {
    const element = container.current;
    if (!element) return;
    const box = timed("answer: height measure", () => element.getBoundingClientRect());
    // A page in a window never shown yet is laid out without the window's width, and its
    // height means nothing; the first measure at the panel's width sends the size.
    if (Math.abs(box.width - PANEL_WIDTH) > 1) return;
    // An opaque window (no compositor) would show the room as a block: its menus open
    // upwards over the panel instead.
    const opaque = document.documentElement.classList.contains("opaque");
    const height = box.height + (menuRoom.current && !opaque ? MENU_ROOM : 0);
    if (height === sent.current) return;
    sent.current = height;
    resizeWindow(PANEL_WIDTH, height).catch(() => {
      if (sent.current === height) sent.current = null;
    });
  }, [container]);
  // A change of the container's width (the window shown for the first time) counts as a change.
  useEffect(() => {
    const element = container.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    let width = element.getBoundingClientRect().width;
    const observer = new ResizeObserver(() => {
      const now = element.getBoundingClientRect().width;
      if (now === width) return;
      width = now;
      measure();
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [container, measure, ...changes]);
  // Only the listed changes re-measure: an error shown or a generation starting does not.
  useLayoutEffect(measure, [measure, menuOpen, ...changes]);
  return measure;
}
