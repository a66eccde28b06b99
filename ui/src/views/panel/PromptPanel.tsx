import { useCallback, useEffect, useRef, useState } from "react";
import { startUpdateChecks } from "../../services/updates/updateCheck";
import { useEscapeToHide } from "../useEscapeToHide";
import { TrayMenu } from "../tray/trayMenu";
import { PanelModel } from "./panelModel";
import { panelTray } from "./panelTray";
import { PromptView } from "./PromptView";
import { AccessibilityView, LoadingView, SignInView } from "./SimpleViews";
import { PanelContext, usePanelState } from "./usePanelState";
import { useWindowHeight } from "./useWindowHeight";

function PanelViews() {
  const state = usePanelState(({ accessibilityGranted, loadingAccount, signedIn, pendingKey, prompt, exchange, running, mode }) => ({
    accessibilityGranted,
    loadingAccount,
    signedIn,
    pendingKey,
    prompt,
    // The "Writing the answer…" line of an insert takes a line of its own.
    writing: running && mode === "insert",
    // A growing answer asks for a measure when its DOM has changed, not by re-rendering here.
    exchangeId: exchange?.id ?? null,
  }));
  const container = useRef<HTMLDivElement>(null);
  const [openMenus, setOpenMenus] = useState<ReadonlySet<string>>(new Set());
  const onMenuOpenChange = useCallback((picker: string, open: boolean) => {
    setOpenMenus((current) => {
      if (current.has(picker) === open) return current;
      const next = new Set(current);
      if (open) next.add(picker);
      else next.delete(picker);
      return next;
    });
  }, []);

  const view = !state.accessibilityGranted
    ? "accessibility"
    : state.loadingAccount
      ? "loading"
      : state.signedIn
        ? "prompt"
        : state.pendingKey !== null
          ? "waiting"
          : "sign-in";

  const menuOpen = view === "prompt" && openMenus.size > 0;
  const remeasure = useWindowHeight(container, menuOpen, [
    view,
    state.prompt,
    state.signedIn,
    state.exchangeId,
    state.writing,
  ]);

  // Each view gets elements of its own (the key), never the last view's button under the
  // pointer with a new handler: a press on one view's button cannot end as a click on the next.
  switch (view) {
    case "accessibility":
      return <AccessibilityView key={view} containerRef={container} />;
    case "loading":
      return <LoadingView key={view} containerRef={container} />;
    case "prompt":
      return (
        <PromptView key={view} containerRef={container} onMenuOpenChange={onMenuOpenChange} onAnswerShown={remeasure} />
      );
    default:
      return <SignInView key={view} containerRef={container} />;
  }
}

/** The view of the `main` window. */
export function PromptPanel() {
  const [model] = useState(() => new PanelModel());
  useEscapeToHide(() => model.stop());
  useEffect(() => model.start(), [model]);
  useEffect(() => new TrayMenu(panelTray(model)).start(), [model]);
  // After the first display, signed in or not.
  useEffect(() => startUpdateChecks(), []);
  return (
    <PanelContext.Provider value={model}>
      <div data-view="main" className="contents">
        <PanelViews />
      </div>
    </PanelContext.Provider>
  );
}
