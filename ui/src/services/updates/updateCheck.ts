// Checking for an update and relaunching into an installed one, driving the page's
// update state. The updater facility does the feed, download and verification.

import { ask } from "../../bridge/dialog";
import { updater } from "../../bridge/updater";
import { reportFailure } from "../analytics";
import { failureMessage } from "../analytics/failureMessage";
import { getUpdateState, setUpdateState } from "./updateState";

export const NOTHING_FOUND_HOLD_MS = 1_500;
export const UPDATE_CHECK_INTERVAL_MS = 3_600_000;

/** Runs a check unless one runs already; answers its failure, or null. */
export async function checkForUpdates(): Promise<unknown> {
  if (getUpdateState() !== "idle") return null;
  setUpdateState("checking");
  try {
    const found = await updater.check();
    if (!found?.available) {
      await new Promise((resolve) => setTimeout(resolve, NOTHING_FOUND_HOLD_MS));
      setUpdateState("idle");
      return null;
    }
    if (found.managed) {
      // Nothing to download here; the entry says where the update comes from and
      // the hourly ticks stop asking, so no failure is reported every hour.
      setUpdateState("managed");
      return null;
    }
    setUpdateState("downloading");
    await updater.downloadAndInstall();
    setUpdateState("restart");
    return null;
  } catch (error) {
    reportFailure("Update check failed", error);
    setUpdateState("idle");
    return error;
  }
}

/**
 * A check the user asked for from the tray. Its failure is said in a dialog that offers
 * to try again: otherwise the menu just goes back to "Check for updates" and the click
 * looks ignored. The checks at start and every hour stay silent.
 */
export async function checkForUpdatesAsked(): Promise<void> {
  const failure = await checkForUpdates();
  if (failure === null) return;
  const again = await ask({
    title: "Update check failed",
    message: `Orvik AI could not check for updates: ${failureMessage(failure)}`,
    kind: "error",
    okLabel: "Try again",
    cancelLabel: "Close",
  }).catch(() => false);
  if (again) await checkForUpdatesAsked();
}

/** The start-up check and the hourly one; answers a function that stops the timer. */
export function startUpdateChecks(): () => void {
  void checkForUpdates();
  const timer = setInterval(() => void checkForUpdates(), UPDATE_CHECK_INTERVAL_MS);
  return () => clearInterval(timer);
}

export async function relaunch(): Promise<void> {
  try {
    await updater.relaunch();
  } catch (error) {
    reportFailure("Relaunch failed", error);
  }
}
