import { invoke } from "./transport";

/** Launch at login. */
export const autostart = {
  isEnabled: () => invoke<boolean>("autostart.is_enabled"),
  enable: () => invoke<null>("autostart.enable"),
};
