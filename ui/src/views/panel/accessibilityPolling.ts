// Whether the panel may work: accessibility is checked at start and every minute, again at
// once after the user asked for it, and taken as gone when the program says so.

import { checkAccessibilityPermissions, onRequestAccessibility, requestAccessibilityPermissions } from "../../bridge/program";
import { reportFailure } from "../../services/analytics";

export const ACCESSIBILITY_CHECK_MS = 60_000;

export class AccessibilityPolling {
  #onGranted: (granted: boolean) => void;

  /** `onGranted` hears every answered check, and false at the program's request_accessibility. */
  constructor(onGranted: (granted: boolean) => void) {
    this.#onGranted = onGranted;
  }

  /** Checks now and every minute until stopped; answers a function that stops it. */
  start(): () => void {
    const stopListening = onRequestAccessibility(() => this.#onGranted(false));
    void this.check();
    const timer = setInterval(() => void this.check(), ACCESSIBILITY_CHECK_MS);
    return () => {
      stopListening();
      clearInterval(timer);
    };
  }

  async check(): Promise<void> {
    try {
      const granted = await checkAccessibilityPermissions();
      this.#onGranted(granted === true);
    } catch {
      // A failed check leaves the flag as it was.
    }
  }

  /**
   * Here the request itself switches accessibility on, so the panel checks again at once
   * rather than keeping the user on this screen until the next minute's check.
   */
  async request(): Promise<void> {
    try {
      await requestAccessibilityPermissions();
    } catch (error) {
      reportFailure("Permission request failed", error);
      return;
    }
    await this.check();
  }
}
