import { invoke } from "./transport";

export interface OsInfo {
  platform: string;
  arch: string;
  locale: string | null;
  version: string;
}

export const os = {
  info: () => invoke<OsInfo>("os.info"),
};
