// The tray menu's entries for a signed-in state, an update state and a version.

import type { TrayMenuItem } from "../../bridge/tray";
import type { UpdateState } from "../../services/updates/updateState";

export const TRAY_TOOLTIP = "Orvik AI";

const SEPARATOR: TrayMenuItem = { separator: true };

const UPDATE_ENTRIES: Record<UpdateState, TrayMenuItem> = {
  idle: { id: "check_for_updates", text: "Check for updates", enabled: true },
  checking: { id: "checking_for_updates", text: "Checking for updates\u2026", enabled: false },
  downloading: { id: "downloading_update", text: "Downloading update\u2026", enabled: false },
  restart: { id: "restart_to_update", text: "Restart to update", enabled: true },
  managed: { id: "update_by_package_manager", text: "Update available (package manager)", enabled: false },
};

export interface TrayMenuInputs {
  signedIn: boolean;
  updateState: UpdateState;
  version: string;
}

export function trayMenuItems({ signedIn, updateState, version }: TrayMenuInputs): TrayMenuItem[] {
  // Settings is there signed out too: the theme can be chosen before signing in.
  const account: TrayMenuItem[] = [
    { id: "settings", text: "Settings", enabled: true },
    signedIn ? { id: "logout", text: "Log out", enabled: true } : { id: "login", text: "Login", enabled: true },
  ];
  return [
    { id: "send_feedback_discord", text: "Send feedback on Discord", enabled: true },
    SEPARATOR,
    { id: "version", text: `Version ${version}`, enabled: false },
    UPDATE_ENTRIES[updateState],
    SEPARATOR,
    ...account,
    { id: "quit", text: "Quit", enabled: true },
  ];
}
