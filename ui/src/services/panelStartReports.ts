// The panel's install-time event and its "/main" page view.

import { environmentRecord, trackEvent, trackPageView } from "./analytics";
import { whenFirstSeen } from "./firstSeen";
import { settingsStore, StoreKey } from "./store/settingsStore";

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
  return whenFirstSeen(() => void sendPageView(), recordInstall);
}
