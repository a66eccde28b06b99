import { Check, type LucideIcon } from "lucide-react";

export interface PermissionCardProps {
  name: string;
  title: string;
  Icon: LucideIcon;
  subtitle: string;
  lines: readonly [string, string];
  granted: boolean;
  optional?: boolean;
  onEnable(): void;
}

/** One permission with what it is for and its Enable button; green once granted. */
export function PermissionCard({ name, title, Icon, subtitle, lines, granted, optional = false, onEnable }: PermissionCardProps) {
  return (
    <section
      data-permission={name}
      data-granted={granted}
      className={
        "flex items-center gap-4 rounded-lg border p-4 transition-colors " +
        (granted ? "border-green-500/50 bg-green-50 dark:bg-green-500/10" : "border-border-primary/80")
      }
    >
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <Icon size={18} aria-hidden="true" className={granted ? "text-green-600 dark:text-green-400" : "text-text-secondary"} />
          <h3 className="text-base font-semibold text-text-primary">{title}</h3>
          {optional && !granted && (
            <span className="rounded-full bg-bg-secondary px-2 py-0.5 text-xs text-text-secondary">Optional</span>
          )}
        </div>
        <p className="mt-1 text-sm text-text-secondary">{subtitle}</p>
        <ul className="mt-2 flex flex-col gap-1 text-sm text-text-secondary">
          {lines.map((line) => (
            <li key={line} className="flex items-center gap-2">
              <Check
                size={14}
                aria-hidden="true"
                className={granted ? "text-green-600 dark:text-green-400" : "text-gray-400"}
              />
              {line}
            </li>
          ))}
        </ul>
        {optional && !granted && (
          <p className="mt-2 text-xs italic text-text-tertiary">Can be toggled anytime later in the app</p>
        )}
      </div>
      <button
        type="button"
        disabled={granted}
        onClick={onEnable}
        className={
          "min-w-[120px] rounded-md px-4 py-2 text-sm font-medium transition-colors " +
          (granted ? "bg-bg-tertiary text-text-secondary" : "bg-primary text-white hover:bg-primary-hover")
        }
      >
        {granted ? "Enabled" : "Enable"}
      </button>
    </section>
  );
}
