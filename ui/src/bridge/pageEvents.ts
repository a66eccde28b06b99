import { invoke, listen } from "./transport";

// Events a page sends to every window. The native side relays only the names it knows.

export function broadcastRequestLogout(): Promise<null> {
  return invoke<null>("event.broadcast", { event: "request_logout" });
}

export function onRequestLogout(handler: () => void): () => void {
  return listen("request_logout", () => handler());
}

export function onRequestAccessibility(handler: () => void): () => void {
  return listen("request_accessibility", () => handler());
}
