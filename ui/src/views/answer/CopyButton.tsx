import { Check, Copy } from "lucide-react";
import { useEffect, useState, type CSSProperties } from "react";
import { clipboard } from "../../bridge/clipboard";
import { reportFailure } from "../../services/analytics/reportFailure";

/** How long a button says "Copied" after its copy. */
export const COPIED_MS = 1500;

interface CopyButtonProps {
  /** Read at the click, so a growing answer is copied as it is then. */
  text(): string;
  /** The button's name before the copy ("Copy answer", "Copy code"). */
  label: string;
  className?: string;
  style?: CSSProperties;
}

/** Puts `text` on the clipboard through the native side and says "Copied" for a moment. */
export function CopyButton({ text, label, className = "", style }: CopyButtonProps) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);
  const copy = () => {
    clipboard.writeText(text()).then(
      () => setCopied(true),
      (failure: unknown) => reportFailure("Copy failed", failure),
    );
  };
  return (
    <button
      type="button"
      data-copy
      title={label}
      aria-label={copied ? "Copied" : label}
      onClick={copy}
      style={style}
      className={
        "flex items-center gap-1 rounded px-1 py-0.5 text-xs text-text-secondary transition-colors " +
        "hover:bg-bg-secondary " +
        className
      }
    >
      {copied ? <Check size={12} aria-hidden="true" /> : <Copy size={12} aria-hidden="true" />}
      {copied && <span>Copied</span>}
    </button>
  );
}
