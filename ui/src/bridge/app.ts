import { invoke } from "./transport";

export interface AppConfig {
  serviceUrl: string;
  analyticsUrl: string;
  analyticsProject: string;
  appId: string;
  automation: boolean;
}

export const app = {
  version: () => invoke<string>("app.version"),
  config: () => invoke<AppConfig>("app.config"),
};
