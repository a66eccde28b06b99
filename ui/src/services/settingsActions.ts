// What the settings window changes: screen-share invisibility, the prompt history, the
// sign-in, and hiding the window from the keyboard.

import { pageEvents } from "../bridge/event";
import { hideSettingsWindow, setContentProtection } from "../bridge/program";
import { appWindow } from "../bridge/window";
import { reportFailure } from "./analytics";
import { settingsStore, StoreKey } from "./store/settingsStore";

function ignore(): void {
  // The window hides itself only as a fallback; a failure there has nowhere to go.
}

/** Stores the choice, then asks the native layer to apply it; a failed store write stops there. */
export async function setScreenShareInvisible(enabled: boolean): Promise<void> {
  try {
    await settingsStore.set(StoreKey.screenShareInvisible, enabled);
  } catch {
    return;
  }
  try {
    await setContentProtection(enabled);
  } catch (error) {
    reportFailure("Error setting content protection", error);
  }
}

/** Empties the stored history; the panel shows it at its next summon. A failed write does nothing. */
export async function clearHistory(): Promise<void> {
  await settingsStore.clearPromptHistory().catch(ignore);
}

/**
 * Clears the credential and waits for the write, tells every window, then hides this one.
 * A failed write stops before the event.
 */
export async function signOut(): Promise<void> {
  try {
    await settingsStore.set(StoreKey.authCookies, "");
  } catch {
    return;
  }
  await pageEvents.broadcastRequestLogout().catch(ignore);
  await appWindow.hide().catch(ignore);
}

/** Ctrl+Q / Ctrl+W: the native layer hides the window; should that fail, the window hides itself. */
export async function hideSettingsFromKeyboard(): Promise<void> {
  try {
    await hideSettingsWindow();
  } catch (error) {
    reportFailure("Error hiding settings window", error);
    await appWindow.hide().catch(ignore);
  }
}
