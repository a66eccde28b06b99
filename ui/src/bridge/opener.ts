import { invoke } from "./transport";

/** Opens a URL in the default browser; the native side accepts only http, https and mailto. */
export const opener = {
  openUrl: (url: string) => invoke<null>("opener.open_url", { url }),
};
