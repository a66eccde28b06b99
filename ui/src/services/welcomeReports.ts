// The welcome window's page view and the end of onboarding.

import { closeWelcomeWindow } from "../bridge/program";
import { environmentRecord, reportFailure, trackEvent, trackPageView } from "./analytics";
import { whenFirstSeen } from "./firstSeen";
import { settingsStore } from "./store/settingsStore";

/** Sends the "/welcome" page view once the window is first seen; answers a function that stops waiting. */
export function reportWelcomePageView(): () => void {
  return whenFirstSeen(() => {
    environmentRecord()
      .then((environment) => trackPageView("/welcome", { ...environment }))
      .catch((error: unknown) => reportFailure("Welcome pageview failed", error));
  });
}

/**
 * Ends onboarding for good: the completion event (not waited for), the stored flag, then
 * the window closes. Answers false when the flag or the close failed; calling again repeats
 * every step.
 */
export async function finishWelcome(): Promise<boolean> {
  void trackEvent("WELCOME_FLOW_COMPLETED");
  try {
    await settingsStore.markWelcomeCompleted();
    await closeWelcomeWindow();
    return true;
  } catch (error) {
    reportFailure("Welcome finish failed", error);
    return false;
  }
}
