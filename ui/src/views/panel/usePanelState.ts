import { createContext, useContext, useSyncExternalStore } from "react";
import type { PanelModel, PanelState } from "./panelModel";

export const PanelContext = createContext<PanelModel | null>(null);

export function usePanelModel(): PanelModel {
  const model = useContext(PanelContext);
  if (!model) throw new Error("panel views need a PanelContext");
  return model;
}

export function usePanelState(): PanelState {
  const model = usePanelModel();
  return useSyncExternalStore(model.subscribe, model.getState);
}
