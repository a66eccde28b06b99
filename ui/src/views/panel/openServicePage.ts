import { opener } from "../../bridge/opener";
import { serviceAddress } from "../../services/service/serviceAddress";

/** Opens a page of the service in the user's browser; a failure leaves the panel as it is. */
export function openServicePage(path: string): void {
  serviceAddress(path)
    .then((url) => opener.openUrl(url))
    .catch(() => undefined);
}
