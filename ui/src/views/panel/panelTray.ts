import type { TrayPanel } from "../tray/trayMenu";
import type { PanelModel } from "./panelModel";

/** The tray's view of the prompt panel: its account check, sign-in state and sign-in actions. */
export function panelTray(model: PanelModel): TrayPanel {
  return {
    accountChecked: () => model.getState().initialised,
    signedIn: () => model.getState().signedIn,
    subscribe: model.subscribe,
    startSignIn: () => void model.signIn.start(),
    // The same sign-out as an HTTP 401 or a failed account load: the panel shows its sign-in view.
    signOut: () => model.signIn.signOut(),
  };
}
