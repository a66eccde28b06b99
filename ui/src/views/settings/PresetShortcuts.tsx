import { X } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { presetShortcuts, summonShortcut, type PresetShortcut, type PresetShortcutMode } from "../../bridge/shortcut";
import { Presets, type Preset } from "../../services/presets";
import { PRESS_NEW_SHORTCUT, reasonOf } from "./ShortcutRecorder";
import { RECORDER_IDLE, RECORDER_LISTENING, useShortcutRecording } from "./useShortcutRecording";

export const NO_PRESETS = "Your presets show here once you have made some on your dashboard";
export const RECORD = "Record";

interface Listed {
  id: string;
  name: string;
  kept: PresetShortcut | null;
}

/** The service's presets in its order, then kept shortcuts of presets it no longer lists. */
function listed(presets: Preset[], kept: PresetShortcut[]): Listed[] {
  const rows: Listed[] = presets.map((p) => ({
    id: String(p.id),
    name: p.name,
    kept: kept.find((k) => k.id === String(p.id)) ?? null,
  }));
  for (const k of kept) if (!rows.some((r) => r.id === k.id)) rows.push({ id: k.id, name: k.name || k.id, kept: k });
  return rows;
}

const SMALL_BUTTON =
  "shrink-0 rounded-md border border-border-primary px-2 py-1 text-xs text-text-secondary transition-colors " +
  "hover:bg-bg-secondary hover:text-text-primary";

function PresetRow({ row, suggestion }: { row: Listed; suggestion: string | null }) {
  const [mode, setMode] = useState<PresetShortcutMode>(row.kept?.mode ?? "insert");
  const [error, setError] = useState<string | null>(null);
  useEffect(() => setMode(row.kept?.mode ?? "insert"), [row.kept?.mode]);

  const take = useCallback(
    (shortcut: string | null, chosenMode: PresetShortcutMode) => {
      presetShortcuts.set(row.id, row.name, shortcut, chosenMode).then(
        () => setError(null),
        (reason: unknown) => setError(reasonOf(reason)),
      );
    },
    [row.id, row.name],
  );
  const record = useCallback((shortcut: string) => take(shortcut, mode), [take, mode]);
  const [recording, setRecording] = useShortcutRecording(record);
  const switchMode = () => {
    const next = mode === "insert" ? "quick-question" : "insert";
    setMode(next);
    if (row.kept) take(row.kept.shortcut, next);
  };

  return (
    <li data-preset-shortcut={row.id} className="flex flex-col gap-1">
      <div className="flex items-center gap-2">
        <span className="min-w-0 flex-1 truncate text-sm" title={row.name}>
          {row.name}
        </span>
        <button
          type="button"
          data-preset-mode
          title={mode === "insert" ? "Replaces the selection with the answer" : "Answers in the panel"}
          onClick={switchMode}
          className={SMALL_BUTTON}
        >
          {mode === "insert" ? "Insert" : "Quick Question"}
        </button>
        {row.kept === null && suggestion !== null && !recording && (
          <button
            type="button"
            data-preset-suggestion
            title={`Use ${suggestion}`}
            onClick={() => take(suggestion, mode)}
            className={SMALL_BUTTON}
          >
            {suggestion}
          </button>
        )}
        <button
          type="button"
          data-preset-recorder
          aria-label={`Shortcut of ${row.name}`}
          aria-pressed={recording}
          onClick={() => {
            setError(null);
            setRecording(!recording);
          }}
          className={
            "min-w-[110px] rounded-md border px-2 py-1 text-xs font-medium transition-colors " +
            (recording ? RECORDER_LISTENING : RECORDER_IDLE)
          }
        >
          {recording ? PRESS_NEW_SHORTCUT : (row.kept?.shortcut ?? RECORD)}
        </button>
        {row.kept !== null && (
          <button
            type="button"
            data-preset-remove
            aria-label={`Remove the shortcut of ${row.name}`}
            title="Remove the shortcut"
            onClick={() => take(null, mode)}
            className="shrink-0 rounded p-1 text-text-secondary hover:bg-bg-secondary hover:text-text-primary"
          >
            <X size={14} aria-hidden="true" />
          </button>
        )}
      </div>
      {error !== null && (
        <p data-preset-shortcut-error role="alert" className="text-xs text-danger">
          {error}
        </p>
      )}
    </li>
  );
}

/**
 * One shortcut per preset: pressed anywhere, it runs the preset on the selection at once,
 * replacing it ("Insert") or answering in the panel ("Quick Question").
 */
export function PresetShortcuts() {
  const [presets, setPresets] = useState<Preset[]>([]);
  const [kept, setKept] = useState<PresetShortcut[]>([]);
  const [summon, setSummon] = useState<string | null>(null);

  useEffect(() => {
    let mounted = true;
    const service = new Presets((list) => mounted && setPresets(list));
    // Read again whenever Settings comes to the front: presets made on the dashboard or a
    // sign-in since show then.
    const refresh = () => void service.refresh();
    refresh();
    window.addEventListener("focus", refresh);
    presetShortcuts.list().then(
      (list) => mounted && setKept(list),
      () => undefined,
    );
    summonShortcut.current().then(
      (shortcut) => mounted && setSummon(shortcut),
      () => undefined,
    );
    const stops = [presetShortcuts.onChanged(setKept), summonShortcut.onChanged(setSummon)];
    return () => {
      mounted = false;
      window.removeEventListener("focus", refresh);
      for (const stop of stops) stop();
    };
  }, []);

  const rows = listed(presets, kept);
  const taken = new Set([summon, ...kept.map((k) => k.shortcut)]);
  // Ctrl+Alt+1 … Ctrl+Alt+9, each offered to one preset without a shortcut, in list order.
  const free = Array.from({ length: 9 }, (_, i) => `Ctrl+Alt+${i + 1}`).filter((s) => !taken.has(s));
  let next = 0;
  return (
    <section data-preset-shortcuts className="flex flex-col gap-2">
      <div>
        <div className="text-sm font-medium">Preset shortcuts</div>
        <div className="text-xs text-text-secondary">Run a preset on the selection without opening the panel</div>
      </div>
      {rows.length === 0 ? (
        <p className="text-xs text-text-secondary">{NO_PRESETS}</p>
      ) : (
        <ul className="flex flex-col gap-2">
          {rows.map((row) => (
            <PresetRow key={row.id} row={row} suggestion={row.kept === null ? (free[next++] ?? null) : null} />
          ))}
        </ul>
      )}
    </section>
  );
}
