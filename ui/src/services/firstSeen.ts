import { appWindow } from "../bridge/window";

/**
 * Runs `action` once when the hosting window is first seen: at once when it is visible
 * now, else at its first focus gain. A failed visibility question counts as hidden.
 * Answers a function that stops waiting.
 */
export function whenFirstSeen(action: () => void, before: () => Promise<void> = () => Promise.resolve()): () => void {
  let stopped = false;
  let onFocus: (() => void) | null = null;
  void (async () => {
    await before();
    const visible = await appWindow.isVisible().catch(() => false);
    if (stopped) return;
    if (visible) {
      action();
      return;
    }
    onFocus = () => {
      window.removeEventListener("focus", onFocus!);
      onFocus = null;
      action();
    };
    window.addEventListener("focus", onFocus);
  })();
  return () => {
    stopped = true;
    if (onFocus) window.removeEventListener("focus", onFocus);
  };
}
