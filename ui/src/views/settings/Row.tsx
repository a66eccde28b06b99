import type { ReactNode } from "react";

/** One setting: its label and description on the left, its control on the right. */
export function Row({ label, description, children }: { label?: string; description?: string; children: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-4">
      <div className="min-w-0">
        {label !== undefined && <div className="text-sm font-medium">{label}</div>}
        {description !== undefined && <div className="text-xs text-text-secondary">{description}</div>}
      </div>
      <div className="flex w-[140px] shrink-0 justify-end">{children}</div>
    </div>
  );
}
