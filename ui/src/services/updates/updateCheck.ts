// Checking for an update and relaunching into an installed one, driving the page's
// update state. The updater facility does the feed, download and verification.

import { updater } from "../../bridge/updater";
import { reportFailure } from "../analytics";
import { getUpdateState, setUpdateState } from "./updateState";

export const NOTHING_FOUND_HOLD_MS = 1_500;
export const UPDATE_CHECK_INTERVAL_MS = 3_600_000;

export async function checkForUpdates(): Promise<void> {
  if (getUpdateState() !== "idle") return;
  setUpdateState("checking");
  try {
    const found = await updater.check();
    if (!found?.available) {
      await new Promise((resolve) => setTimeout(resolve, NOTHING_FOUND_HOLD_MS));
      setUpdateState("idle");
      return;
    }
    if (found.managed) {
      // Nothing to download here; the entry says where the update comes from and
      // the hourly ticks stop asking, so no failure is reported every hour.
      setUpdateState("managed");
      return;
    }
    setUpdateState("downloading");
    await updater.downloadAndInstall();
    setUpdateState("restart");
  } catch (error) {
    reportFailure("Update check failed", error);
    setUpdateState("idle");
  }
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
