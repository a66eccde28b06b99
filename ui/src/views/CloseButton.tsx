import { X } from "lucide-react";
import { hideWindow } from "../bridge/program";

/** Hides the panel; sits at the container's top-right corner unless the caller moves it. */
export function CloseButton({ className = "absolute right-2 top-2" }: { className?: string }) {
  const onClick = () => {
    // A hide that fails leaves the panel open, which the user sees; nothing else to do.
    hideWindow().catch(() => undefined);
  };
  return (
    <button
      type="button"
      aria-label="Close"
      onClick={onClick}
      className={`${className} rounded-md p-1 text-text-secondary transition-colors hover:bg-bg-secondary`}
    >
      <X size={16} aria-hidden="true" />
    </button>
  );
}
