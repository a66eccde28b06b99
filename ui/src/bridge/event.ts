import { invoke } from "./transport";

/** Page events sent to every window through the native side. */
export const pageEvents = {
  /** Asks every window to log out; the native side relays only the page events it knows. */
  broadcastRequestLogout: () => invoke<null>("event.broadcast", { event: "request_logout" }),
  /** Tells every window that the sign-in state or the stored account has changed. */
  broadcastAccountChanged: () => invoke<null>("event.broadcast", { event: "account_changed" }),
};
