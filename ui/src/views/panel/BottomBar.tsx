import { ArrowUp, Camera, CameraOff, LoaderCircle, Square } from "lucide-react";
import { openServicePage } from "../../services/service/openServicePage";
import { ServicePath } from "../../services/service/serviceAddress";
import { ActionPicker, ModelPicker, PresetPicker } from "./Pickers";
import { usePanelModel, usePanelState } from "./usePanelState";

type OpenListener = (open: boolean) => void;

/** After a paste the application did not take: type the answer there, now and from now on. */
function TypeInsteadButton({ app }: { app: string }) {
  const model = usePanelModel();
  return (
    <button
      type="button"
      data-type-instead
      title={`Type answers into ${app} instead of pasting them, from now on`}
      onClick={() => void model.typeInstead()}
      className="shrink-0 rounded-md border border-border-primary px-2 py-0.5 text-xs text-text-primary hover:bg-bg-secondary"
    >
      {TYPE_INSTEAD}
    </button>
  );
}

export const TYPE_INSTEAD = "Always type here";

function ErrorDisplay() {
  const { error, typeOffer } = usePanelState(({ error, typeOffer }) => ({ error, typeOffer }));
  if (!error) return null;
  if (typeOffer !== null) {
    return (
      <>
        <span data-error className="min-w-0 truncate text-xs text-danger" title={error.message}>
          {error.message}
        </span>
        <TypeInsteadButton app={typeOffer} />
      </>
    );
  }
  if (error.type === "BILLING") {
    return (
      <button
        type="button"
        data-error
        onClick={() => openServicePage(ServicePath.billing)}
        className="min-w-0 truncate text-xs text-danger underline hover:text-danger-hover"
      >
        {error.message}
      </button>
    );
  }
  return (
    <span data-error className="min-w-0 truncate text-xs text-danger" title={error.message}>
      {error.message}
    </span>
  );
}

function ScreenshotToggle() {
  const model = usePanelModel();
  const { sendScreenshot } = usePanelState(({ sendScreenshot }) => ({ sendScreenshot }));
  const label = sendScreenshot ? "Disable screenshot capture" : "Enable screenshot capture";
  const Icon = sendScreenshot ? Camera : CameraOff;
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      aria-pressed={sendScreenshot}
      onClick={() => void model.toggleScreenshot()}
      className={`rounded p-1 text-text-secondary transition-colors hover:bg-bg-secondary ${sendScreenshot ? "" : "opacity-50"}`}
    >
      <Icon size={14} aria-hidden="true" />
    </button>
  );
}

const ROUND_BUTTON =
  "relative flex h-6 w-6 shrink-0 items-center justify-center rounded-full bg-linear-to-r from-primary to-secondary " +
  "text-white transition-opacity";

/** While an answer streams the send button's place holds the stop button, ringed by the spinner. */
function StopButton() {
  const model = usePanelModel();
  return (
    <button type="button" aria-label="Stop" title="Stop" onClick={() => model.stop()} className={ROUND_BUTTON}>
      <LoaderCircle size={22} aria-hidden="true" className="absolute animate-spin opacity-60" />
      <Square size={8} aria-hidden="true" fill="currentColor" strokeWidth={0} />
    </button>
  );
}

function SendButton() {
  const model = usePanelModel();
  const { prompt, running } = usePanelState(({ prompt, running }) => ({ prompt, running }));
  if (running) return <StopButton />;
  return (
    <button
      type="button"
      aria-label="Send"
      disabled={prompt.trim() === ""}
      onClick={() => void model.generate()}
      className={`${ROUND_BUTTON} disabled:cursor-not-allowed disabled:opacity-50`}
    >
      <ArrowUp size={14} aria-hidden="true" />
    </button>
  );
}

/** Pickers on the left; the error, or the app's context and the action, then send on the right. */
export function BottomBar({ onMenuOpenChange }: { onMenuOpenChange(picker: string, open: boolean): void }) {
  const { error, appContext } = usePanelState(({ error, appContext }) => ({ error, appContext }));
  const listener = (picker: string): OpenListener => (open) => onMenuOpenChange(picker, open);
  return (
    <div className="mt-auto flex items-center justify-between gap-2 pt-2 text-xs">
      <div className="flex shrink-0 items-center gap-1.5">
        <ModelPicker onOpenChange={listener("model")} />
        <PresetPicker onOpenChange={listener("preset")} />
      </div>
      <div className="flex min-w-0 items-center justify-end gap-1.5">
        {error ? (
          <ErrorDisplay />
        ) : (
          <>
            {appContext && (
              <>
                <ScreenshotToggle />
                <span data-app-name title={appContext.displayName} className="max-w-28 truncate text-text-secondary">
                  {appContext.displayName}
                </span>
              </>
            )}
            <ActionPicker onOpenChange={listener("action")} />
          </>
        )}
        <SendButton />
      </div>
    </div>
  );
}
