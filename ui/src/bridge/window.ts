import { invoke } from "./transport";

export type WindowLabel = "main" | "welcome" | "settings";

/** The window that hosts this page; the native side knows which one from the message handler. */
export const appWindow = {
  label: () => invoke<string>("window.label"),
  isVisible: () => invoke<boolean>("window.is_visible"),
  startDragging: () => invoke<null>("window.start_dragging"),
  /** Every key to this window, also other applications' shortcuts (while recording one). */
  grabKeyboard: (grab: boolean) => invoke<null>("window.grab_keyboard", { grab }),
  hide: () => invoke<null>("window.hide"),
  /** Captures the window with that X id into a PNG file of the program; answers its path. */
  screenshot: (windowId: string) => invoke<string>("window.screenshot", { windowId }),
  /** Whether this desktop can keep the program's windows out of screen capture at all. */
  contentProtectionSupported: () => invoke<boolean>("window.content_protection_supported"),
};
