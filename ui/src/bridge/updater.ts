import { invoke } from "./transport";

/** The updater facility: a check answers whether an update was found; installing it follows. */
export const updater = {
  check: () => invoke<{ available: boolean; version?: string } | null>("updater.check"),
  downloadAndInstall: () => invoke<null>("updater.download_and_install"),
  relaunch: () => invoke<null>("process.relaunch"),
};
