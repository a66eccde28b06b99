// Checking for an update and relaunching into an installed one, driving the page's
// update state. The updater facility does the feed, download and verification.

import { updater } from "../../bridge/updater";
import { reportFailure } from "../analytics";
import { getUpdateState, setUpdateState } from "./updateState";

export const NOTHING_FOUND_HOLD_MS = 1_500;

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
    setUpdateState("downloading");
    await updater.downloadAndInstall();
    setUpdateState("restart");
  } catch (error) {
    reportFailure("Update check failed", error);
    setUpdateState("idle");
  }
}

export async function relaunch(): Promise<void> {
  try {
    await updater.relaunch();
  } catch (error) {
    reportFailure("Relaunch failed", error);
  }
}
