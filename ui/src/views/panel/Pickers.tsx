import { MessageCircleMore, PenLine, RefreshCw } from "lucide-react";
import { MODE_LABELS, MODELS, type Mode, type ModelId } from "../../services/generation/models";
import { openServicePage } from "../../services/service/openServicePage";
import { ServicePath } from "../../services/service/serviceAddress";
import { Dropdown, type DropdownEntry } from "../Dropdown";
import type { PanelModel } from "./panelModel";
import { usePanelModel, usePanelState } from "./usePanelState";

type OpenListener = (open: boolean) => void;

/**
 * Each picker hands the focus to the prompt box after a choice, so Enter sends next instead
 * of opening the picker's menu again. The open menu keeps the rest of the page inert and
 * gives the focus back to its button a frame after it closes: take it after that.
 */
function focusPromptAfterMenu(model: PanelModel): void {
  requestAnimationFrame(() => requestAnimationFrame(() => model.focusPrompt()));
}

const MODEL_ENTRIES: DropdownEntry<ModelId>[] = MODELS.map(({ id, label }) => ({ id, label }));

export function ModelPicker({ onOpenChange }: { onOpenChange: OpenListener }) {
  const model = usePanelModel();
  const { model: chosen } = usePanelState(({ model }) => ({ model }));
  return (
    <Dropdown
      name="model"
      title="Models"
      entries={MODEL_ENTRIES}
      chosen={chosen}
      onChoose={(id) => {
        model.setModel(id);
        focusPromptAfterMenu(model);
      }}
      onOpenChange={onOpenChange}
    />
  );
}

export function PresetPicker({ onOpenChange }: { onOpenChange: OpenListener }) {
  const model = usePanelModel();
  const { presets } = usePanelState(({ presets }) => ({ presets }));
  const header = (
    <>
      <span>Presets</span>
      <button
        type="button"
        title="Refresh presets"
        aria-label="Refresh presets"
        onClick={() => void model.refreshPresets()}
        className="rounded p-0.5 text-text-secondary transition-colors hover:bg-bg-secondary"
      >
        <RefreshCw size={12} aria-hidden="true" />
      </button>
    </>
  );
  const empty = (
    <p className="px-2 py-1 text-xs text-text-secondary">
      No prompt presets found.{" "}
      <button
        type="button"
        onClick={() => openServicePage(ServicePath.presetEditor)}
        className="text-primary underline hover:text-primary-hover"
      >
        Create one.
      </button>
    </p>
  );
  return (
    <Dropdown
      name="preset"
      title="Presets"
      header={header}
      empty={empty}
      entries={presets.map((preset) => ({ id: preset.id, label: preset.name }))}
      onChoose={(id) => {
        model.applyPreset(id);
        focusPromptAfterMenu(model);
      }}
      onOpenChange={onOpenChange}
      menuClassName="min-w-40 max-w-70"
    />
  );
}

const MODE_ICONS: Record<Mode, typeof PenLine> = { insert: PenLine, "quick-question": MessageCircleMore };

export function ActionPicker({ onOpenChange }: { onOpenChange: OpenListener }) {
  const model = usePanelModel();
  const { mode, inputFocused } = usePanelState(({ mode, inputFocused }) => ({ mode, inputFocused }));
  const entries: DropdownEntry<Mode>[] = (["insert", "quick-question"] as const).map((id) => {
    const Icon = MODE_ICONS[id];
    const entry: DropdownEntry<Mode> = {
      id,
      label: MODE_LABELS[id],
      icon: <Icon size={12} aria-hidden="true" className="shrink-0" />,
    };
    if (id === "insert" && !inputFocused) {
      entry.disabled = true;
      entry.tooltip = "Insert unavailable - no focused input";
    }
    return entry;
  });
  return (
    <Dropdown
      name="action"
      title="Action"
      header={null}
      entries={entries}
      chosen={mode}
      onChoose={(id) => {
        model.setMode(id);
        focusPromptAfterMenu(model);
      }}
      onOpenChange={onOpenChange}
    />
  );
}
