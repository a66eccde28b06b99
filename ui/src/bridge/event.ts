import { invoke } from "./transport";

/** Page events sent to every window through the native side. */
export const pageEvents = {
  /** Asks every window to log out; the native side relays only the page events it knows. */
  broadcastRequestLogout: () => invoke<null>("event.broadcast", { event: "request_logout" }),
};
