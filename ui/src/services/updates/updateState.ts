// The page's update state: what the tray's update entry shows. It starts `idle`
// at every page load and is never stored. `managed` is this platform's addition: an
// update exists but the package manager, not the program, installs it.

export type UpdateState = "idle" | "checking" | "downloading" | "restart" | "managed";

let current: UpdateState = "idle";
const listeners = new Set<() => void>();

export function getUpdateState(): UpdateState {
  return current;
}

export function setUpdateState(next: UpdateState): void {
  if (next === current) return;
  current = next;
  for (const listener of [...listeners]) listener();
}

export function subscribeUpdateState(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
