import { Check, type LucideIcon } from "lucide-react";

export interface PermissionCardProps {
  name: string;
  title: string;
  Icon: LucideIcon;
  subtitle: string;
  /** What the permission is for; none where the subtitle says all. */
  lines?: readonly [string, string];
  granted: boolean;
  optional?: boolean;
  /** Absent where the program can do nothing for the user: the subtitle says what to do. */
  onEnable?: () => void;
}

/** One permission with what it is for and its Enable button; green once granted. */
export function PermissionCard({ name, title, Icon, subtitle, lines, granted, optional = false, onEnable }: PermissionCardProps) {
  return (
    <section
      data-permission={name}
      data-granted={granted}
      className={
        "flex items-center gap-4 rounded-lg border p-3 transition-colors " +
        (granted ? "border-green-500/50 bg-green-50 dark:bg-green-500/10" : "border-border-primary/80")
      }
    >
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <Icon size={20} aria-hidden="true" className={granted ? "text-green-600 dark:text-green-400" : "text-text-secondary"} />
          <h3 className="text-base font-semibold text-text-primary">{title}</h3>
          {optional && (
            <span
              aria-hidden={granted}
              className={"rounded-full bg-bg-secondary px-2 py-0.5 text-xs text-text-secondary" + (granted ? " invisible" : "")}
            >
              Optional
            </span>
          )}
        </div>
        <p className="mt-1 text-sm text-text-secondary">{subtitle}</p>
        {lines !== undefined && (
          <ul className="mt-2 flex flex-col gap-1 text-sm text-text-secondary">
            {lines.map((line) => (
              <li key={line} className="flex items-center gap-2">
                <Check
                  size={16}
                  aria-hidden="true"
                  className={granted ? "text-green-600 dark:text-green-400" : "text-gray-400"}
                />
                {line}
              </li>
            ))}
          </ul>
        )}
        {/* Kept in place, unseen, once granted (as the Optional tag): the step is centred, and
            a card that lost a line would move both cards. */}
        {optional && (
          <p aria-hidden={granted} className={"mt-2 text-xs italic text-text-tertiary" + (granted ? " invisible" : "")}>
            Can be toggled anytime later in the app
          </p>
        )}
      </div>
      {/* Once granted there is nothing left to press: a state, in the button's place. */}
      {granted ? (
        <span
          data-permission-state
          className="flex min-w-[120px] items-center justify-center gap-1.5 py-2 text-sm font-medium text-green-700 dark:text-green-400"
        >
          <Check size={16} aria-hidden="true" />
          Enabled
        </span>
      ) : onEnable === undefined ? null : (
        <button
          type="button"
          onClick={onEnable}
          className="min-w-[120px] rounded-md bg-primary px-4 py-2 text-sm font-medium text-white transition-colors hover:bg-primary-hover"
        >
          Enable
        </button>
      )}
    </section>
  );
}
