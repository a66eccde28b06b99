// Prompt presets from the service's dashboard, held in memory only.

import { authorisedRequest } from "./service/authorisedRequest";
import { serviceAddress, ServicePath } from "./service/serviceAddress";

export interface Preset {
  id: string | number;
  name: string;
  prompt: string;
}

export const PRESET_REFRESH_MS = 15 * 60_000;

function isPreset(value: unknown): value is Preset {
  if (typeof value !== "object" || value === null) return false;
  const preset = value as Partial<Preset>;
  return (
    (typeof preset.id === "string" || typeof preset.id === "number") &&
    typeof preset.name === "string" &&
    typeof preset.prompt === "string"
  );
}

export class Presets {
  #list: Preset[] = [];
  #timer: ReturnType<typeof setInterval> | null = null;
  #onChange: (list: Preset[]) => void;

  constructor(onChange: (list: Preset[]) => void = () => undefined) {
    this.#onChange = onChange;
  }

  get list(): Preset[] {
    return this.#list;
  }

  /** GET /api/presets; any failure leaves the current list. */
  async refresh(): Promise<void> {
    try {
      const response = await authorisedRequest(await serviceAddress(ServicePath.presets));
      if (!response.ok) {
        await response.body.cancel();
        return;
      }
      const answer = await response.json<unknown>();
      const presets = (answer as { presets?: unknown } | null)?.presets;
      if (!Array.isArray(presets)) return;
      // Entries without the members the picker needs could not be shown or applied.
      this.#list = presets.filter(isPreset);
      this.#onChange(this.#list);
    } catch {
      // Transport failures and bodies that are not JSON leave the list as it is.
    }
  }

  /** Looks a preset up by the identifier the picker reports. */
  find(id: string | number): Preset | undefined {
    return this.#list.find((preset) => preset.id === id);
  }

  /** Refreshes now and every 15 minutes until stopped. */
  startRefreshing(): void {
    this.stopRefreshing();
    void this.refresh();
    this.#timer = setInterval(() => void this.refresh(), PRESET_REFRESH_MS);
  }

  stopRefreshing(): void {
    if (this.#timer !== null) clearInterval(this.#timer);
    this.#timer = null;
  }
}
