import { invoke } from "./transport";

/** How the summon key and the panel work on this desktop, as the native layer knows it. */
export interface DesktopSetup {
  desktop: "x11" | "sway" | "kde" | "gnome" | "other";
  /** How Ctrl+J is set up here; absent on X11, where the program takes it itself. */
  summon?: string;
  /** Ctrl+J summons the program now (taken by the program, or the desktop's shortcut is there). */
  summonReady: boolean;
  /** Ctrl+J can be added to the desktop's own keyboard shortcuts (GNOME). */
  canAddShortcut: boolean;
  /** The shortcut the program added to the desktop's own can be taken out again (GNOME). */
  canRemoveShortcut: boolean;
  /** Whether the program can take a picture of the window it was summoned from. */
  windowScreenshots: boolean;
  /** Why the panel does not open at the caret, where it does not. */
  placement?: string;
  /** What this desktop lacks and what the user can do, as the program said it at start. */
  limits?: string;
}

const DESKTOPS = ["x11", "sway", "kde", "gnome", "other"] as const;

function parseDesktopSetup(value: unknown): DesktopSetup {
  const v = (value ?? {}) as Record<string, unknown>;
  const desktop = DESKTOPS.find((d) => d === v.desktop) ?? "x11";
  return {
    desktop,
    ...(typeof v.summon === "string" ? { summon: v.summon } : {}),
    summonReady: v.summonReady !== false,
    canAddShortcut: v.canAddShortcut === true,
    canRemoveShortcut: v.canRemoveShortcut === true,
    windowScreenshots: v.windowScreenshots !== false,
    ...(typeof v.placement === "string" ? { placement: v.placement } : {}),
    ...(typeof v.limits === "string" ? { limits: v.limits } : {}),
  };
}

export const desktopSetup = {
  read: async (): Promise<DesktopSetup> => parseDesktopSetup(await invoke<unknown>("desktop.setup")),
  /** Adds Ctrl+J to the desktop's keyboard shortcuts; only right after the user's click. */
  addSummonShortcut: () => invoke<null>("desktop.add_summon_shortcut"),
  /** Takes that shortcut out of the desktop's keyboard shortcuts; only right after the user's click. */
  removeSummonShortcut: () => invoke<null>("desktop.remove_summon_shortcut"),
};
