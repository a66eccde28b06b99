import { invoke } from "./transport";

// The program's own commands (as opposed to the namespaced facilities).

export function hideWindow(): Promise<null> {
  return invoke<null>("hide_window");
}

export function setThemePreference(theme: string): Promise<null> {
  return invoke<null>("set_theme_preference", { theme });
}

export function openSettingsWindow(): Promise<null> {
  return invoke<null>("open_settings_window");
}
