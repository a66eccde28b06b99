// The program's own commands and events (as opposed to the namespaced facilities):
// one function per command, one subscription per event, each payload checked once here.

import { invoke, listen } from "./transport";

// ---- Commands

/** Hides the panel and gives the focus back to the application it was summoned from. */
export function hideWindow(): Promise<null> {
  return invoke<null>("hide_window");
}

/** Pastes `text` into the application the panel was summoned from; rejects when it could not. */
export function insertText(text: string): Promise<null> {
  return invoke<null>("insert_text", { text });
}

/** Sets the calling window's inner size in logical points. */
export function resizeWindow(width: number, height: number): Promise<null> {
  return invoke<null>("resize_window", { width, height });
}

export function setThemePreference(theme: string): Promise<null> {
  return invoke<null>("set_theme_preference", { theme });
}

export function setContentProtection(enabled: boolean): Promise<null> {
  return invoke<null>("set_content_protection", { enabled });
}

export function closeWelcomeWindow(): Promise<null> {
  return invoke<null>("close_welcome_window");
}

export function openSettingsWindow(): Promise<null> {
  return invoke<null>("open_settings_window");
}

export function hideSettingsWindow(): Promise<null> {
  return invoke<null>("hide_settings_window");
}

export async function checkAccessibilityPermissions(): Promise<boolean> {
  return (await invoke<unknown>("check_accessibility_permissions")) === true;
}

export function requestAccessibilityPermissions(): Promise<null> {
  return invoke<null>("request_accessibility_permissions");
}

export async function checkScreenRecordingPermissions(): Promise<boolean> {
  return (await invoke<unknown>("check_screen_recording_permissions")) === true;
}

export function requestScreenRecordingPermissions(): Promise<null> {
  return invoke<null>("request_screen_recording_permissions");
}

/** The screenshot file's bytes in Base64; the program deletes the file. */
export function readScreenshotAsBase64(path: string): Promise<string> {
  return invoke<string>("read_screenshot_as_base64", { path });
}

/** An image brought to the size rules, as PNG in Base64. */
export function resizeImage(base64Image: string): Promise<string> {
  return invoke<string>("resize_image", { base64Image });
}

// ---- Events

/** What the summon shortcut found in the application in front. */
export interface AppFocused {
  pid: number;
  /** Decimal window identifier; "" when no window was chosen. */
  windowId: string;
  /** Application name; "" when the payload carried none. */
  name: string;
  /** Never empty when present. */
  selectedText: string | null;
  /** Without the member the panel assumes an input, so insertion stays offered. */
  isInputFocused: boolean;
  /** A password field: nothing of it was read, and nothing is inserted or shot there. */
  isPasswordField: boolean;
}

export function parseAppFocused(payload: unknown): AppFocused {
  const p = (payload !== null && typeof payload === "object" ? payload : {}) as Record<string, unknown>;
  const selected = p.selected_text;
  return {
    pid: typeof p.pid === "number" ? p.pid : 0,
    windowId: p.window_id === undefined || p.window_id === null ? "" : String(p.window_id),
    name: typeof p.name === "string" ? p.name : "",
    selectedText: typeof selected === "string" && selected !== "" ? selected : null,
    isInputFocused: typeof p.is_input_focused === "boolean" ? p.is_input_focused : true,
    isPasswordField: p.is_password_field === true,
  };
}

export function onAppFocused(handler: (event: AppFocused) => void): () => void {
  return listen("app_focused", (payload) => handler(parseAppFocused(payload)));
}

export function onWindowHidden(handler: () => void): () => void {
  return listen("window_hidden", () => handler());
}

/** The panel shows again: the application it was summoned from took no paste of the answer. */
export function onPasteNotTaken(handler: (app: string) => void): () => void {
  return listen("paste_not_taken", (payload) => {
    const name = (payload as { name?: unknown } | null)?.name;
    handler(typeof name === "string" ? name : "");
  });
}

/** A preset's shortcut was pressed: run it on what the panel shows, in this mode. */
export interface RunPreset {
  id: string;
  mode: "insert" | "quick-question";
}

export function onRunPreset(handler: (run: RunPreset) => void): () => void {
  return listen("run_preset", (payload) => {
    const p = (payload ?? {}) as { id?: unknown; mode?: unknown };
    if (typeof p.id !== "string") return;
    handler({ id: p.id, mode: p.mode === "quick-question" ? "quick-question" : "insert" });
  });
}

export function onRequestLogout(handler: () => void): () => void {
  return listen("request_logout", () => handler());
}

export function onAccountChanged(handler: () => void): () => void {
  return listen("account_changed", () => handler());
}

export function onRequestAccessibility(handler: () => void): () => void {
  return listen("request_accessibility", () => handler());
}

/** The theme text exactly as `set_theme_preference` received it; anything else gives "". */
export function onThemePreferenceChanged(handler: (theme: string) => void): () => void {
  return listen("theme_preference_changed", (payload) => handler(typeof payload === "string" ? payload : ""));
}
