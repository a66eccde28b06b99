import { app } from "../../bridge/app";
import { os } from "../../bridge/os";

/** Metadata of APP_INSTALLED and of page views; member order is part of the wire format. */
export interface EnvironmentRecord {
  platform: string;
  arch: string;
  locale: string | null;
  os_version: string;
  app_version: string;
}

export async function environmentRecord(): Promise<EnvironmentRecord> {
  const [info, version] = await Promise.all([os.info(), app.version()]);
  return {
    platform: info.platform,
    arch: info.arch,
    locale: info.locale ?? null,
    os_version: info.version,
    app_version: version,
  };
}
