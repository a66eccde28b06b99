import type { ReactNode } from "react";

/** A key combination as the user presses it, in a small rounded box. */
export function KeyCap({ children }: { children: ReactNode }) {
  return (
    <kbd className="whitespace-nowrap rounded-md bg-bg-secondary px-1.5 py-0.5 font-sans text-[0.9em] text-text-primary">{children}</kbd>
  );
}
