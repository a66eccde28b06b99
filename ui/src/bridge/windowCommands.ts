import { invoke } from "./transport";

// The program's commands on the welcome and settings windows and on content protection.

export function closeWelcomeWindow(): Promise<null> {
  return invoke<null>("close_welcome_window");
}

export function hideSettingsWindow(): Promise<null> {
  return invoke<null>("hide_settings_window");
}

export function setContentProtection(enabled: boolean): Promise<null> {
  return invoke<null>("set_content_protection", { enabled });
}

/** Whether this desktop can keep the program's windows out of screen capture at all. */
export function contentProtectionSupported(): Promise<boolean> {
  return invoke<boolean>("window.content_protection_supported");
}
