import { invoke } from "./transport";

// The permission commands; checks never prompt, requests show where the user grants.

export function checkAccessibilityPermissions(): Promise<boolean> {
  return invoke<boolean>("check_accessibility_permissions");
}

export function requestAccessibilityPermissions(): Promise<null> {
  return invoke<null>("request_accessibility_permissions");
}

export function checkScreenRecordingPermissions(): Promise<boolean> {
  return invoke<boolean>("check_screen_recording_permissions");
}

export function requestScreenRecordingPermissions(): Promise<null> {
  return invoke<null>("request_screen_recording_permissions");
}
