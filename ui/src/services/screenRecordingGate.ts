import { checkScreenRecordingPermissions } from "../bridge/program";
import { reportFailure } from "./analytics";

/**
 * Whether screenshot capture may be switched on. With the permission granted it may; a
 * failed check lets it on (and is reported). Without the permission it stays off: the
 * confirmation dialog that offers the settings belongs to the permission prompts.
 */
export async function mayCaptureScreen(): Promise<boolean> {
  try {
    return await checkScreenRecordingPermissions();
  } catch (error) {
    reportFailure("Screen recording permission check failed", error);
    return true;
  }
}
