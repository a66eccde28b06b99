// The tray icon and its menu, built by the panel's page once its first account check has
// finished and rebuilt on every change of the signed-in or update state.

import { app } from "../../bridge/app";
import { processControl } from "../../bridge/process";
import { openSettingsWindow } from "../../bridge/program";
import { tray } from "../../bridge/tray";
import { reportFailure } from "../../services/analytics";
import { openServicePage } from "../../services/service/openServicePage";
import { ServicePath } from "../../services/service/serviceAddress";
import { checkForUpdatesAsked, relaunch } from "../../services/updates/updateCheck";
import { getUpdateState, subscribeUpdateState } from "../../services/updates/updateState";
import { TRAY_TOOLTIP, trayMenuItems } from "./trayMenuItems";

/** What the menu needs of the panel. */
export interface TrayPanel {
  /** True once the panel's start-up account check has finished. */
  accountChecked(): boolean;
  signedIn(): boolean;
  subscribe(listener: () => void): () => void;
  startSignIn(): void;
  signOut(): void;
}

function ignore(): void {
  // The colour icon is a nicety; a failure to set it changes nothing else.
}

export class TrayMenu {
  #panel: TrayPanel;
  // Bumped by every refresh: a refresh that a newer one overtook sets nothing.
  #generation = 0;
  #shownSignedIn: boolean | null = null;

  constructor(panel: TrayPanel) {
    this.#panel = panel;
  }

  /** Starts following the panel; answers a function that stops it. */
  start(): () => void {
    const followPanel = () => {
      if (!this.#panel.accountChecked()) return;
      const signedIn = this.#panel.signedIn();
      if (signedIn === this.#shownSignedIn) return;
      this.#shownSignedIn = signedIn;
      void this.refresh();
    };
    const stops = [
      this.#panel.subscribe(followPanel),
      subscribeUpdateState(() => {
        if (this.#shownSignedIn !== null) void this.refresh();
      }),
      tray.onItemClicked((id) => this.#clicked(id)),
    ];
    followPanel();
    return () => {
      for (const stop of stops) stop();
      this.#generation += 1;
    };
  }

  async refresh(): Promise<void> {
    const generation = ++this.#generation;
    let restart = false;
    try {
      const version = await app.version();
      await tray.ensure(TRAY_TOOLTIP);
      if (generation !== this.#generation) return;
      // Read the state only now, with nothing awaited before the menu is sent.
      const updateState = getUpdateState();
      restart = updateState === "restart";
      await tray.setMenu(trayMenuItems({ signedIn: this.#panel.signedIn(), updateState, version }));
    } catch (error) {
      if (generation === this.#generation) reportFailure("Error updating tray menu", error);
      return;
    }
    if (restart) tray.setIcon("colour").catch(ignore);
  }

  #clicked(id: string): void {
    switch (id) {
      case "send_feedback_discord":
        openServicePage(ServicePath.discord);
        break;
      case "check_for_updates":
        void checkForUpdatesAsked();
        break;
      case "restart_to_update":
        void relaunch();
        break;
      case "login":
        this.#panel.startSignIn();
        break;
      case "settings":
        openSettingsWindow().catch((error) => reportFailure("Error opening settings window", error));
        break;
      case "logout":
        this.#panel.signOut();
        break;
      case "quit":
        processControl.exit(0).catch((error) => reportFailure("Quit failed", error));
        break;
    }
  }
}
