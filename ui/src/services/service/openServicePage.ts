import { opener } from "../../bridge/opener";
import { serviceAddress } from "./serviceAddress";

/** Opens a page of the service in the user's browser; a failure changes nothing on screen. */
export function openServicePage(path: string): void {
  serviceAddress(path)
    .then((url) => opener.openUrl(url))
    .catch(() => undefined);
}
