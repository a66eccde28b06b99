import { Info, Keyboard } from "lucide-react";
import { useState } from "react";
import { desktopSetup } from "../../bridge/desktop";
import { reportFailure } from "../../services/analytics";
import { useDesktopSetup } from "../useDesktopSetup";
import { PermissionCard } from "./PermissionCard";

/**
 * On a Wayland desktop: how Ctrl+J is set up there, and on GNOME the offer to add it to GNOME's
 * keyboard shortcuts (which the program does only on this click). Where the program could not
 * take Ctrl+J and cannot add it either, the card says how to bind it by hand, with no button.
 * Below it, what else this desktop does not allow and what the user can do. Nothing on X11.
 */
export function ShortcutCard() {
  const [setup, setSetup] = useDesktopSetup();
  const [failure, setFailure] = useState<string | null>(null);
  if (!setup?.summon) return null;

  const add = () => {
    desktopSetup
      .addSummonShortcut()
      .then(() => desktopSetup.read())
      .then((value) => {
        setFailure(null);
        setSetup(value);
      })
      .catch((error: unknown) => {
        setFailure(error instanceof Error ? error.message : String(error));
        reportFailure("Desktop shortcut add failed", error);
      });
  };
  return (
    <>
      <PermissionCard
        name="shortcut"
        title="Keyboard Shortcut"
        Icon={Keyboard}
        subtitle={failure ?? setup.summon}
        granted={setup.summonReady}
        {...(setup.canAddShortcut ? { onEnable: add } : {})}
      />
      {setup.limits && (
        <p data-desktop-limits className="flex gap-2 pr-2 text-left text-xs text-text-secondary">
          <Info size={14} aria-hidden="true" className="mt-px shrink-0" />
          <span>Unavailable on this desktop: {setup.limits}</span>
        </p>
      )}
    </>
  );
}
