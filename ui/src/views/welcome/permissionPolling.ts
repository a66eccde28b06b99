import { checkAccessibilityPermissions, checkScreenRecordingPermissions } from "../../bridge/program";

export const PERMISSION_POLL_MS = 2_000;

export interface Grants {
  accessibility: boolean;
  screenRecording: boolean;
}

/**
 * Checks both permissions at once and then every 2 s until stopped. Both flags come from
 * one pair of answers; a pair with a failed check changes nothing.
 */
export function pollPermissions(onGrants: (grants: Grants) => void): () => void {
  let stopped = false;
  const check = async () => {
    try {
      const [accessibility, screenRecording] = await Promise.all([
        checkAccessibilityPermissions(),
        checkScreenRecordingPermissions(),
      ]);
      if (!stopped) onGrants({ accessibility: accessibility === true, screenRecording: screenRecording === true });
    } catch {
      // A failed poll leaves the flags as they were; the next one asks again.
    }
  };
  void check();
  const timer = setInterval(() => void check(), PERMISSION_POLL_MS);
  return () => {
    stopped = true;
    clearInterval(timer);
  };
}
