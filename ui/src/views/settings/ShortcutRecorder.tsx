import { useEffect, useState } from "react";
import { summonShortcut } from "../../bridge/shortcut";
import { appWindow } from "../../bridge/window";
import { shortcutFromKey } from "../../services/shortcutText";
import { capitalizeFirst } from "../capitalizeFirst";
import { Row } from "./Row";

export const PRESS_NEW_SHORTCUT = "Press the new shortcut\u2026";

/**
 * The summon shortcut, and a recorder for a new one: a click starts recording, the next
 * key press with its modifiers is the new shortcut (by the key's place on a US keyboard),
 * Escape gives up. The program checks it and takes it, or says why not.
 */
export function ShortcutSetting() {
  const [current, setCurrent] = useState<string | null>(null);
  const [recording, setRecording] = useState(false);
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

  useEffect(() => {
    if (!recording) return;
    // Keys that other applications hold as shortcuts reach the recorder too, so taking them can be refused with the reason.
    appWindow.grabKeyboard(true).catch(() => undefined);
    const onKeyDown = (event: KeyboardEvent) => {
      // Every key belongs to the recorder now: none closes Settings or moves the focus.
      event.preventDefault();
      event.stopPropagation();
      if (event.isComposing || event.repeat) return;
      if (event.key === "Escape" && !event.ctrlKey && !event.altKey && !event.metaKey) {
        setRecording(false);
        return;
      }
      const shortcut = shortcutFromKey(event);
      if (shortcut === null) return;
      setRecording(false);
      summonShortcut.set(shortcut).then(
        (taken) => {
          setCurrent(taken);
          setError(null);
        },
        (reason: unknown) => setError(capitalizeFirst(reason instanceof Error ? reason.message : String(reason))),
      );
    };
    // Settings hidden or left: the keyboard goes back to everyone.
    const giveUp = () => setRecording(false);
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("blur", giveUp);
    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("blur", giveUp);
      appWindow.grabKeyboard(false).catch(() => undefined);
    };
  }, [recording]);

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
          setRecording((on) => !on);
        }}
        className={
          "min-w-[140px] rounded-md border px-3 py-1.5 text-sm font-medium transition-colors " +
          (recording
            ? "border-primary bg-primary/10 text-text-primary"
            : "border-border-primary bg-bg-secondary/50 text-text-primary hover:bg-bg-secondary")
        }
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
