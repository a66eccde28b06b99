import { readScreenshotAsBase64 } from "../../bridge/program";
import { appWindow } from "../../bridge/window";
import { reportFailure } from "../analytics";

/**
 * The summoning window as Base64 PNG: the shell writes the capture to a file and
 * `read_screenshot_as_base64` encodes it (and removes the file). Undefined on failure.
 */
export async function captureWindow(windowId: string): Promise<string | undefined> {
  try {
    const id = Number.parseInt(windowId, 10);
    if (!Number.isFinite(id)) throw new Error(`window identifier "${windowId}" is not a number`);
    const path = await appWindow.screenshot(String(id));
    return await readScreenshotAsBase64(path);
  } catch (error) {
    reportFailure("Error getting window screenshot", error);
    return undefined;
  }
}
