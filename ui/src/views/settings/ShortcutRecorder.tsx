import { useCallback, useEffect, useState } from "react";
import { summonShortcut } from "../../bridge/shortcut";
import { capitalizeFirst } from "../capitalizeFirst";
import { Row } from "./Row";
import { RECORDER_BUTTON, RECORDER_IDLE, RECORDER_LISTENING, useShortcutRecording } from "./useShortcutRecording";

export const PRESS_NEW_SHORTCUT = "Press the new shortcut\u2026";

export function reasonOf(reason: unknown): string {
  return capitalizeFirst(reason instanceof Error ? reason.message : String(reason));
}

/**
 * The summon shortcut, and a recorder for a new one: a click starts recording, the next
 * key press with its modifiers is the new shortcut, Escape gives up. The program checks it
 * and takes it, or says why not.
 */
export function ShortcutSetting() {
  const [current, setCurrent] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let mounted = true;
    summonShortcut.current().then(
      (shortcut) => mounted && setCurrent(shortcut),
      () => undefined,
    );
    const stop = summonShortcut.onChanged(setCurrent);
    return () => {
      mounted = false;
      stop();
    };
  }, []);

  const take = useCallback((shortcut: string) => {
    summonShortcut.set(shortcut).then(
      (taken) => {
        setCurrent(taken);
        setError(null);
      },
      (reason: unknown) => setError(reasonOf(reason)),
    );
  }, []);
  const [recording, setRecording] = useShortcutRecording(take);

  return (
    <div className="flex flex-col gap-1">
      <Row label="Shortcut" description="Opens Orvik AI over any application">
        <button
          type="button"
          data-shortcut-recorder
          aria-label="Summon shortcut"
          aria-pressed={recording}
          onClick={() => {
            setError(null);
            setRecording(!recording);
          }}
          className={RECORDER_BUTTON + (recording ? RECORDER_LISTENING : RECORDER_IDLE)}
        >
          {recording ? PRESS_NEW_SHORTCUT : (current ?? "\u2026")}
        </button>
      </Row>
      {error !== null && (
        <p data-shortcut-error role="alert" className="text-xs text-danger">
          {error}
        </p>
      )}
    </div>
  );
}
