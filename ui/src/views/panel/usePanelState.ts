import { createContext, useCallback, useContext, useRef, useSyncExternalStore } from "react";
import type { PanelModel, PanelState } from "./panelModel";

export const PanelContext = createContext<PanelModel | null>(null);

export function usePanelModel(): PanelModel {
  const model = useContext(PanelContext);
  if (!model) throw new Error("panel views need a PanelContext");
  return model;
}

function shallowEqual<T>(a: T, b: T): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((key) => Object.is((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key]));
}

/**
 * The part of the panel's state a view reads. The view re-renders only when that part
 * changes (compared field by field), so a streamed answer's chunks re-render the answer
 * and nothing else.
 */
export function usePanelState<T>(select: (state: PanelState) => T): T {
  const model = usePanelModel();
  const last = useRef<{ state: PanelState; selected: T } | null>(null);
  const selectRef = useRef(select);
  selectRef.current = select;
  const getSelected = useCallback(() => {
    const state = model.getState();
    const previous = last.current;
    if (previous && previous.state === state) return previous.selected;
    const selected = selectRef.current(state);
    if (previous && shallowEqual(previous.selected, selected)) {
      last.current = { state, selected: previous.selected };
      return previous.selected;
    }
    last.current = { state, selected };
    return selected;
  }, [model]);
  return useSyncExternalStore(model.subscribe, getSelected);
}
