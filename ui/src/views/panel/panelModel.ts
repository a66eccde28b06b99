// The prompt panel's state and what changes it: start, summon and hide, the prompt box, the
// pickers and generation, with sign-in, presets, accessibility and history browsing as parts
// of their own. Views read snapshots through subscribe/getState.

import { desktopSetup } from "../../bridge/desktop";
import { pageEvents } from "../../bridge/event";
import { typeInstead } from "../../bridge/insert";
import {
  onAppFocused,
  onPasteNotTaken,
  onRequestLogout,
  onRunPreset,
  onWindowHidden,
  type AppFocused,
  type RunPreset,
} from "../../bridge/program";
import { trackEvent } from "../../services/analytics";
import type { AppContext, ConversationEntry, Exchange, ShownError } from "../../services/generation/conversation";
import { UNREACHABLE } from "../../services/generation/errorAnswer";
import { generate, STOPPED, type GenerationHooks, type StoppedGeneration } from "../../services/generation/generate";
import type { Mode, ModelId } from "../../services/generation/models";
import { reportPanelStart } from "../../services/panelStartReports";
import { Presets, type Preset } from "../../services/presets";
import { mayCaptureScreen } from "../../services/screenRecordingGate";
import { settingsStore, StoreKey } from "../../services/store/settingsStore";
import { SignIn, type SignInOptions, type SignInState } from "../../services/signIn/signIn";
import { capitalizeFirst } from "../capitalizeFirst";
import { AccessibilityPolling } from "./accessibilityPolling";
import { HistoryBrowsing, NOT_BROWSING, type HistoryState } from "./historyBrowsing";

export interface ShownExchange extends Exchange {
  /** Tells one quick question from the next, so the view can scroll to a new one's end. */
  id: number;
}

export interface PanelState extends SignInState, HistoryState {
  accessibilityGranted: boolean;
  initialised: boolean;
  error: ShownError | null;
  running: boolean;
  model: ModelId;
  mode: Mode;
  presets: Preset[];
  appContext: AppContext | null;
  selectedText: string | null;
  inputFocused: boolean;
  /** Summoned over a password field. */
  passwordField: boolean;
  sendScreenshot: boolean;
  exchange: ShownExchange | null;
  conversation: ConversationEntry[];
  /** The application that took no paste of the answer: the panel offers to type it there instead. */
  typeOffer: string | null;
}

export const SUMMON_FOCUS_DELAY_MS = 100;

/** Said over a password field, where the panel reads, inserts and shoots nothing. */
export const PASSWORD_FIELDS_LEFT_ALONE = "Password fields are left alone";

/** Said when the panel comes back because the application took no paste. */
export function pasteNotTakenMessage(app: string): string {
  return `Copied: ${app} took no paste`;
}

/** Said when a preset's shortcut names a preset the service no longer lists. */
export const PRESET_GONE = "This shortcut's preset is no longer among your presets";

/** Said when an insert was stopped before its answer was pasted. */
export const STOPPED_NOTHING_INSERTED = "Stopped: nothing was inserted";

/** The settings window shows the account: it reads it again on this event. */
function announceAccountChange(): void {
  pageEvents.broadcastAccountChanged().catch(() => undefined);
}

const initialState: PanelState = {
  accessibilityGranted: false,
  signedIn: false,
  loadingAccount: false,
  pendingKey: null,
  initialised: false,
  prompt: "",
  error: null,
  running: false,
  model: "auto",
  mode: "insert",
  presets: [],
  appContext: null,
  selectedText: null,
  inputFocused: true,
  passwordField: false,
  sendScreenshot: true,
  history: [],
  historyIndex: null,
  unsentText: "",
  exchange: null,
  conversation: [],
  typeOffer: null,
};

export class PanelModel {
  #state: PanelState = initialState;
  #listeners = new Set<() => void>();
  #focusListeners = new Set<() => void>();
  readonly signIn: SignIn;
  readonly presets: Presets;
  readonly accessibility: AccessibilityPolling;
  readonly #history: HistoryBrowsing;
  // Bumped by every hide: what a generation started earlier delivers afterwards no longer
  // belongs on screen.
  #useEpoch = 0;
  #inFlight: AbortController | null = null;
  #exchangeIds = 0;
  // Why the panel is not at the caret on this desktop: said at the first summon, once.
  #placementNote: string | null = null;

  constructor(signInOptions: SignInOptions = {}) {
    this.presets = new Presets((presets) => this.#set({ presets }));
    this.signIn = new SignIn({
      ...signInOptions,
      onAccountLoaded: () => {
        signInOptions.onAccountLoaded?.();
        void this.presets.refresh();
      },
      onAccountStored: () => {
        signInOptions.onAccountStored?.();
        announceAccountChange();
      },
    });
    this.signIn.subscribe(() => this.#followSignIn());
    this.accessibility = new AccessibilityPolling((accessibilityGranted) => this.#set({ accessibilityGranted }));
    this.#history = new HistoryBrowsing(
      () => this.#state,
      (change) => this.#set(change),
    );
  }

  getState = (): PanelState => this.#state;

  subscribe = (listener: () => void): (() => void) => {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  };

  /** The view puts the keyboard focus into the prompt box when told. */
  onFocusPrompt(listener: () => void): () => void {
    this.#focusListeners.add(listener);
    return () => this.#focusListeners.delete(listener);
  }

  /** Puts the keyboard focus into the prompt box (after a picker's choice, so Enter sends). */
  focusPrompt(): void {
    for (const listener of [...this.#focusListeners]) listener();
  }

  #set(change: Partial<PanelState>): void {
    this.#state = { ...this.#state, ...change };
    for (const listener of [...this.#listeners]) listener();
  }

  #followSignIn(): void {
    const { signedIn, loadingAccount, pendingKey } = this.signIn.state;
    const wasSignedIn = this.#state.signedIn;
    this.#set({ signedIn, loadingAccount, pendingKey });
    if (signedIn && !wasSignedIn) this.presets.startRefreshing();
    if (!signedIn && wasSignedIn) this.presets.stopRefreshing();
    if (signedIn !== wasSignedIn) announceAccountChange();
  }

  /** Starts the panel; answers a function that stops its listeners and timers. */
  start(): () => void {
    const stops = [
      onAppFocused((event) => this.summon(event)),
      onWindowHidden(() => this.hide()),
      onPasteNotTaken((app) => this.#offerTyping(app)),
      onRunPreset((run) => void this.runPreset(run)),
      // Signed out in the settings window: the credential is already gone from the store.
      onRequestLogout(() => this.signIn.signedOutElsewhere()),
    ];
    const stopReports = reportPanelStart();
    const stopAccessibility = this.accessibility.start();
    void this.#loadAtStart();
    return () => {
      for (const stop of stops) stop();
      stopReports();
      stopAccessibility();
      this.presets.stopRefreshing();
      this.signIn.dispose();
    };
  }

  async #loadAtStart(): Promise<void> {
    desktopSetup
      .read()
      .then((setup) => {
        this.#placementNote = setup.placement ?? null;
      })
      .catch(() => undefined);
    await this.signIn.loadAtStart();
    this.#set({ initialised: true });
    try {
      const stored = await settingsStore.get(StoreKey.sendScreenshot);
      if (typeof stored === "boolean") this.#set({ sendScreenshot: stored });
    } catch {
      // Screenshot sending keeps its default.
    }
    await this.#history.reload();
  }

  summon(event: AppFocused): void {
    void this.#history.reload();
    const passwordField = event.isPasswordField;
    const inputFocused = event.isInputFocused && !passwordField;
    // The placement note waits for a summon that shows the prompt view, where errors show.
    const { signedIn, accessibilityGranted, loadingAccount } = this.#state;
    const promptShown = signedIn && accessibilityGranted && !loadingAccount;
    const note = passwordField ? PASSWORD_FIELDS_LEFT_ALONE : promptShown ? this.#placementNote : null;
    if (note && !passwordField) this.#placementNote = null;
    this.#set({
      appContext: { displayName: capitalizeFirst(event.name), name: event.name, windowId: event.windowId },
      selectedText: passwordField ? null : event.selectedText,
      inputFocused,
      passwordField,
      mode: inputFocused ? "insert" : "quick-question",
      typeOffer: null,
      ...(note ? { error: { message: note } } : {}),
    });
    void trackEvent("POPUP_OPENED", { app_name: event.name });
    this.signIn.summoned();
    setTimeout(() => this.focusPrompt(), SUMMON_FOCUS_DELAY_MS);
  }

  /**
   * Clears everything of one use of the panel. A request still streaming is abandoned:
   * its transfer is stopped and nothing of it is recorded, shown or inserted.
   */
  hide(): void {
    this.#useEpoch += 1;
    this.#inFlight?.abort();
    this.#inFlight = null;
    this.#set({
      prompt: "",
      error: null,
      running: false,
      selectedText: null,
      exchange: null,
      ...NOT_BROWSING,
      conversation: [],
      typeOffer: null,
    });
  }

  #offerTyping(app: string): void {
    const name = capitalizeFirst(app || this.#state.appContext?.name || "The application");
    this.#set({ error: { message: pasteNotTakenMessage(name) }, typeOffer: name });
  }

  /** Types the answer the application took no paste of, and from now on types into it. */
  async typeInstead(): Promise<void> {
    if (this.#state.typeOffer === null) return;
    this.#set({ typeOffer: null });
    try {
      await typeInstead();
    } catch (error) {
      // Refused before the panel stepped aside (the choice not kept, say): the panel says why.
      this.#set({ error: { message: error instanceof Error ? error.message : String(error) } });
    }
  }

  /** The user changed the box's text. */
  edit(text: string): void {
    this.#set({ ...this.#history.afterEdit(text), error: null });
  }

  /** Arrow Up at `caret`; true when the key's own effect is to be suppressed. */
  browseOlder(caret: number): boolean {
    return this.#history.older(caret);
  }

  /** Arrow Down at `caret`; true when the key's own effect is to be suppressed. */
  browseNewer(caret: number): boolean {
    return this.#history.newer(caret);
  }

  setModel(model: ModelId): void {
    this.#set({ model });
  }

  setMode(mode: Mode): void {
    if (mode === "insert" && !this.#state.inputFocused) return;
    this.#set({ mode });
  }

  applyPreset(id: string | number): void {
    const preset = this.presets.find(id);
    if (preset) this.edit(preset.prompt);
  }

  /** A preset's shortcut: the preset runs at once on what the summon captured. */
  async runPreset({ id, mode }: RunPreset): Promise<void> {
    if (this.#state.running || !this.#state.signedIn) return;
    const find = () => this.presets.list.find((preset) => String(preset.id) === id);
    let preset = find();
    if (!preset) {
      await this.presets.refresh();
      preset = find();
    }
    if (!preset) {
      this.#set({ error: { message: PRESET_GONE } });
      return;
    }
    // Insert needs the text input the summon found; without one the answer shows in the panel.
    this.#set({ mode: mode === "insert" && this.#state.inputFocused ? "insert" : "quick-question" });
    this.edit(preset.prompt);
    await this.generate();
  }

  refreshPresets(): Promise<void> {
    return this.presets.refresh();
  }

  async toggleScreenshot(): Promise<void> {
    const next = !this.#state.sendScreenshot;
    if (next && !(await mayCaptureScreen())) return;
    try {
      await settingsStore.set(StoreKey.sendScreenshot, next);
    } catch {
      // Not stored, so not shown: the toggle stays as it was.
      return;
    }
    this.#set({ sendScreenshot: next });
  }

  /** Sends the prompt box's text; does nothing for a blank prompt or while one runs. */
  async generate(): Promise<void> {
    const state = this.#state;
    if (state.prompt.trim() === "" || state.running) return;
    const epoch = this.#useEpoch;
    const controller = new AbortController();
    this.#inFlight = controller;
    this.#set({ running: true });
    await generate(
      {
        prompt: state.prompt,
        model: state.model,
        mode: state.mode,
        appContext: state.appContext,
        selectedText: state.selectedText,
        sendScreenshot: state.sendScreenshot && !state.passwordField,
        history: state.conversation,
        signal: controller.signal,
      },
      this.#generationHooks(() => epoch === this.#useEpoch),
    );
    if (this.#inFlight === controller) this.#inFlight = null;
    if (epoch === this.#useEpoch) this.#set({ running: false });
  }

  /**
   * Stops the answer that is streaming: the request ends, what arrived stays. True when
   * there was one to stop.
   */
  stop(): boolean {
    if (!this.#state.running || this.#inFlight === null) return false;
    this.#inFlight.abort(STOPPED);
    return true;
  }

  #showStopped({ question, mode, exchangeStarted }: StoppedGeneration): void {
    if (mode === "insert") {
      // The prompt stays in the box for another try.
      this.#set({ error: { message: STOPPED_NOTHING_INSERTED } });
      return;
    }
    const { exchange } = this.#state;
    if (exchangeStarted && exchange) {
      this.#set({ exchange: { ...exchange, stopped: true } });
      return;
    }
    // Stopped before the first word: the question shows, with nothing after it but the mark.
    this.#exchangeIds += 1;
    this.#set({ exchange: { id: this.#exchangeIds, question, answer: "", stopped: true }, prompt: "" });
  }

  #generationHooks(current: () => boolean): GenerationHooks {
    return {
      // A rejected credential is rejected whenever the answer comes.
      signOut: () => this.signIn.signOut(),
      showError: (error) => {
        if (current()) this.#set({ error });
      },
      reached: () => {
        if (current() && this.#state.error?.type === UNREACHABLE) this.#set({ error: null });
      },
      startExchange: (question) => {
        if (!current()) return;
        this.#exchangeIds += 1;
        this.#set({ exchange: { id: this.#exchangeIds, question, answer: "" }, prompt: "" });
      },
      appendAnswer: (text) => {
        const { exchange } = this.#state;
        if (current() && exchange) this.#set({ exchange: { ...exchange, answer: exchange.answer + text } });
      },
      recorded: (history) => this.#history.recorded(history, current()),
      answered: (entry) => {
        if (current()) this.#set({ conversation: [...this.#state.conversation, entry] });
      },
      clearPrompt: () => {
        if (current()) this.#set({ prompt: "" });
      },
      stopped: (stop) => {
        if (current()) this.#showStopped(stop);
      },
    };
  }
}
