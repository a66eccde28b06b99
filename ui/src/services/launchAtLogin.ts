import { autostart } from "../bridge/autostart";
import { reportFailure } from "./analytics";

/** Registers launch at login when it is not registered yet; runs at every page load. */
export async function ensureLaunchAtLogin(): Promise<void> {
  // A failed query counts as not registered.
  const registered = await autostart.isEnabled().catch(() => false);
  if (registered === true) return;
  try {
    await autostart.enable();
  } catch (error) {
    reportFailure("Error enabling autostart", error);
  }
}
