import { useEffect, useState } from "react";
import { flushSync } from "react-dom";

/**
 * True once the page's window has been on screen. The settings window is made hidden and the
 * welcome window stays hidden once onboarding is done, so their views wait for a first showing:
 * a view nobody has seen yet holds no DOM, style or React tree in the shared web process.
 */
export function useShownOnce(): boolean {
  const [shown, setShown] = useState(() => document.visibilityState === "visible");
  useEffect(() => {
    if (shown) return;
    // Built within the event, so the window's first frame already holds the view.
    const onVisibility = () => {
      if (document.visibilityState === "visible") flushSync(() => setShown(true));
    };
    document.addEventListener("visibilitychange", onVisibility);
    // Shown between the first render and this effect: no event comes for that.
    if (document.visibilityState === "visible") setShown(true);
    return () => document.removeEventListener("visibilitychange", onVisibility);
  }, [shown]);
  return shown;
}
