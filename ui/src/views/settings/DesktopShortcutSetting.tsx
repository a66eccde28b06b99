import { useState } from "react";
import { desktopSetup } from "../../bridge/desktop";
import { reportFailure } from "../../services/analytics";
import { useDesktopSetup } from "../useDesktopSetup";
import { Row } from "./Row";
import { reasonOf } from "./ShortcutRecorder";
import { RECORDER_BUTTON, RECORDER_IDLE } from "./useShortcutRecording";
import { useTwoStepConfirm } from "./useTwoStepConfirm";

/**
 * Where Ctrl+J lives in the desktop's own keyboard shortcuts (GNOME): the shortcut the program
 * added there can be taken out again (two steps) and added back. The program writes the
 * desktop's settings only on these clicks. Nothing on desktops without such a shortcut.
 */
export function DesktopShortcutSetting() {
  const [setup, setSetup] = useDesktopSetup();
  const [error, setError] = useState<string | null>(null);

  const change = async (write: () => Promise<null>, failure: string) => {
    try {
      await write();
      setError(null);
    } catch (reason) {
      setError(reasonOf(reason));
      reportFailure(failure, reason);
    }
    setSetup(await desktopSetup.read().catch(() => setup));
  };
  const [confirmingRemove, clickRemove] = useTwoStepConfirm(() =>
    change(desktopSetup.removeSummonShortcut, "Desktop shortcut remove failed"),
  );
  const add = () => void change(desktopSetup.addSummonShortcut, "Desktop shortcut add failed");

  if (!setup || (!setup.canAddShortcut && !setup.canRemoveShortcut)) return null;
  return (
    <div className="flex flex-col gap-1" data-desktop-shortcut>
      <Row label="GNOME Keyboard Shortcut" description={setup.summon ?? ""}>
        {setup.canRemoveShortcut ? (
          <button type="button" className={RECORDER_BUTTON + RECORDER_IDLE} onClick={clickRemove}>
            {confirmingRemove ? "Are you sure?" : "Remove"}
          </button>
        ) : (
          <button type="button" className={RECORDER_BUTTON + RECORDER_IDLE} onClick={add}>
            Add
          </button>
        )}
      </Row>
      {error !== null && (
        <p data-desktop-shortcut-error role="alert" className="text-xs text-danger">
          {error}
        </p>
      )}
    </div>
  );
}
