import { invoke } from "./transport";

/** What a check found: nothing (null or not available), or a newer version. */
export interface UpdateFound {
  available: boolean;
  version?: string;
  /** The program runs from a folder the user cannot write: the package manager brings updates. */
  managed?: boolean;
}

/** The updater facility: a check answers whether an update was found; installing it follows. */
export const updater = {
  check: () => invoke<UpdateFound | null>("updater.check"),
  downloadAndInstall: () => invoke<null>("updater.download_and_install"),
  relaunch: () => invoke<null>("process.relaunch"),
};
