import { Menu, MenuButton, MenuItem, MenuItems } from "@headlessui/react";
import { Check, ChevronDown } from "lucide-react";
import { useEffect, useRef, type ReactNode } from "react";

export interface DropdownEntry<Id extends string | number> {
  id: Id;
  label: string;
  icon?: ReactNode;
  disabled?: boolean;
  tooltip?: string;
}

interface DropdownProps<Id extends string | number> {
  entries: readonly DropdownEntry<Id>[];
  chosen?: Id;
  title: string;
  /** The menu's header line: the title when left out, none when null. */
  header?: ReactNode | null;
  /** Shown in the menu when there are no entries. */
  empty?: ReactNode;
  onChoose(id: Id): void;
  onOpenChange?(open: boolean): void;
  /** Width limits of the menu. */
  menuClassName?: string;
  /** Names the picker for tests and styling hooks. */
  name?: string;
  /** The button fills its parent's width (the settings rows) instead of fitting its text. */
  fill?: boolean;
  /** Where the menu opens: over the button, left-aligned (the panel), or below it, right-aligned. */
  menuPlacement?: "over-left" | "below-right";
}

function OpenReporter({ open, onOpenChange }: { open: boolean; onOpenChange?: (open: boolean) => void }) {
  const listener = useRef(onOpenChange);
  const reported = useRef(false);
  useEffect(() => {
    listener.current = onOpenChange;
  });
  useEffect(() => {
    if (open === reported.current) return;
    reported.current = open;
    listener.current?.(open);
  }, [open]);
  // A picker that goes away while open counts as closed.
  useEffect(
    () => () => {
      if (reported.current) listener.current?.(false);
    },
    [],
  );
  return null;
}

/** A menu button with the menu-button keyboard pattern, used by the panel's pickers. */
export function Dropdown<Id extends string | number>({
  entries,
  chosen,
  title,
  header,
  empty,
  onChoose,
  onOpenChange,
  menuClassName = "max-w-48",
  name,
  fill = false,
  menuPlacement = "over-left",
}: DropdownProps<Id>) {
  const current = entries.find((entry) => entry.id === chosen);
  const headerLine = header === undefined ? title : header;
  return (
    <Menu as="div" className={fill ? "relative block w-full" : "relative inline-block"} data-picker={name}>
      {({ open }) => (
        <>
          <OpenReporter open={open} onOpenChange={onOpenChange} />
          <MenuButton
            className={
              (fill ? "flex w-full justify-between " : "flex max-w-48 ") +
              "items-center gap-1 rounded-md bg-bg-secondary/50 px-2 py-1 text-xs " +
              "text-text-secondary outline-none transition-colors hover:bg-bg-secondary/80 " +
              "focus-visible:ring-1 focus-visible:ring-border-focus"
            }
          >
            {current?.icon}
            <span className="truncate">{current ? current.label : title}</span>
            <ChevronDown size={12} aria-hidden="true" className="shrink-0" />
          </MenuButton>
          <MenuItems
            className={
              (menuPlacement === "below-right"
                ? "absolute right-0 top-full mt-1 "
                : // An opaque window cannot grow see-through room for the menu: it opens
                  // upwards over the panel instead, within the window.
                  "absolute left-0 top-0 opaque:top-auto opaque:bottom-0 opaque:max-h-[calc(100vh-16px)] ") +
              "z-20 flex w-max flex-col overflow-hidden rounded-md border " +
              "border-border-primary/50 bg-bg-primary py-0.5 shadow-lg outline-none " +
              menuClassName
            }
          >
            {headerLine !== null && (
              <div
                data-menu-header
                className="mb-1 flex items-center justify-between gap-2 border-b border-border-primary/50 px-2 pb-1 text-xs font-medium text-text-secondary"
              >
                {headerLine}
              </div>
            )}
            {entries.length === 0 && empty}
            <div className="max-h-[120px] min-h-0 overflow-y-auto">
              {entries.map((entry) => (
                <MenuItem
                  key={entry.id}
                  as="button"
                  type="button"
                  disabled={entry.disabled === true}
                  title={entry.tooltip}
                  onClick={() => onChoose(entry.id)}
                  className={
                    "flex w-full min-w-0 items-center gap-2 px-2 py-1 text-left text-xs text-text-primary " +
                    "data-focus:bg-bg-secondary data-disabled:cursor-not-allowed data-disabled:opacity-50"
                  }
                >
                  {entry.icon}
                  <span className="min-w-0 flex-1 truncate">{entry.label}</span>
                  {entry.id === chosen && <Check size={12} aria-label="chosen" className="shrink-0" />}
                </MenuItem>
              ))}
            </div>
          </MenuItems>
        </>
      )}
    </Menu>
  );
}
