// The panel's install-time event and its "/main" page view.

import { appWindow } from "../bridge/window";
import { environmentRecord, trackEvent, trackPageView } from "./analytics";
import { settingsStore, StoreKey } from "./settingsStore";

async function recordInstall(): Promise<void> {
  try {
    const installedAt = await settingsStore.get(StoreKey.installedAt);
    if (typeof installedAt === "number" && installedAt !== 0) return;
    await settingsStore.set(StoreKey.installedAt, Date.now());
    await trackEvent("APP_INSTALLED", { ...(await environmentRecord()) });
  } catch {
    // Reporting never holds up or changes the panel.
  }
}

async function sendPageView(): Promise<void> {
  try {
    trackPageView("/main", { ...(await environmentRecord()) });
  } catch {
    // A page view that cannot be sent is dropped.
  }
}

/**
 * Records the install time on the first start (then APP_INSTALLED), then sends the page
 * view at once when the panel is visible, else at its first focus. Answers a function that
 * stops waiting for the focus.
 */
export function reportPanelStart(): () => void {
  let stopped = false;
  let onFocus: (() => void) | null = null;
  void (async () => {
    await recordInstall();
    const visible = await appWindow.isVisible().catch(() => false);
    if (stopped) return;
    if (visible) {
      await sendPageView();
      return;
    }
    onFocus = () => {
      window.removeEventListener("focus", onFocus!);
      void sendPageView();
    };
    window.addEventListener("focus", onFocus);
  })();
  return () => {
    stopped = true;
    if (onFocus) window.removeEventListener("focus", onFocus);
  };
}
