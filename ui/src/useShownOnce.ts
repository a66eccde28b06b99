import { useEffect, useState } from "react";

/**
 * True once the page's window has been on screen. The settings window is made hidden and the
 * welcome window stays hidden once onboarding is done, so their views wait for a first showing:
 * a view nobody has seen yet holds no DOM, style or React tree in the shared web process.
 */
export function useShownOnce(): boolean {
  const [shown, setShown] = useState(() => document.visibilityState === "visible");
  useEffect(() => {
    if (shown) return;
    const onVisibility = () => {
      if (document.visibilityState === "visible") setShown(true);
    };
    document.addEventListener("visibilitychange", onVisibility);
    onVisibility();
    return () => document.removeEventListener("visibilitychange", onVisibility);
  }, [shown]);
  return shown;
}
