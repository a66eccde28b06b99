import { ask } from "../bridge/dialog";
import { checkScreenRecordingPermissions, requestScreenRecordingPermissions } from "../bridge/program";
import { reportFailure } from "./analytics";

export const SCREEN_RECORDING_DIALOG = {
  title: "Screen recording permission required",
  message:
    "Orvik AI does not have access to screen recording required for capturing the active window.\n\n" +
    "Please allow Screen Recording for Orvik AI in Privacy Settings.",
  kind: "warning",
  okLabel: "Open Settings",
  cancelLabel: "Cancel",
} as const;

/**
 * Whether screenshot capture may be switched on. With the permission it may. Without it the
 * user is asked whether to go and grant it (capture stays off either way); a failed check or
 * dialog lets capture on and is reported.
 */
export async function mayCaptureScreen(): Promise<boolean> {
  try {
    if ((await checkScreenRecordingPermissions()) === true) return true;
    if (await ask(SCREEN_RECORDING_DIALOG)) {
      await requestScreenRecordingPermissions().catch((error: unknown) =>
        reportFailure("Request screen recording permission failed", error),
      );
    }
    return false;
  } catch (error) {
    reportFailure("Screen recording permission check failed", error);
    return true;
  }
}
