import { LoaderCircle } from "lucide-react";
import type { ReactNode, Ref } from "react";
import { CloseButton } from "../CloseButton";
import { WindowContainer } from "../WindowContainer";
import { PANEL_CONTAINER_FIT } from "./panelLook";
import { usePanelModel, usePanelState } from "./usePanelState";

const GRADIENT_BUTTON =
  "rounded-md bg-linear-to-r from-primary to-secondary px-3 py-1 text-xs font-medium text-white " +
  "transition-opacity hover:opacity-90";

function Centred({ children }: { children: ReactNode }) {
  return (
    <div className="flex flex-1 select-none flex-col items-center justify-center gap-2 text-center text-sm text-text-primary">
      {children}
    </div>
  );
}

export function AccessibilityView({ containerRef }: { containerRef: Ref<HTMLDivElement> }) {
  const model = usePanelModel();
  return (
    <WindowContainer ref={containerRef} className={PANEL_CONTAINER_FIT}>
      <CloseButton />
      <Centred>
        <p data-panel-view="accessibility">Accessibility permissions are required for Orvik AI to work.</p>
        <button type="button" className={GRADIENT_BUTTON} onClick={() => void model.accessibility.request()}>
          Enable Accessibility
        </button>
      </Centred>
    </WindowContainer>
  );
}

export function LoadingView({ containerRef }: { containerRef: Ref<HTMLDivElement> }) {
  return (
    <WindowContainer ref={containerRef} className={PANEL_CONTAINER_FIT}>
      <CloseButton />
      <Centred>
        <LoaderCircle size={32} data-panel-view="loading" aria-label="Loading" className="animate-spin text-text-secondary" />
      </Centred>
    </WindowContainer>
  );
}

export function SignInView({ containerRef }: { containerRef: Ref<HTMLDivElement> }) {
  const model = usePanelModel();
  const { pendingKey } = usePanelState(({ pendingKey }) => ({ pendingKey }));
  return (
    <WindowContainer ref={containerRef} className={PANEL_CONTAINER_FIT}>
      <CloseButton />
      <Centred>
        {pendingKey !== null ? (
          <>
            <p data-panel-view="waiting" className="flex items-center gap-2">
              <LoaderCircle size={14} aria-hidden="true" className="animate-spin text-text-secondary" />
              Waiting for login...
            </p>
            <button type="button" className="text-xs font-medium text-primary hover:text-primary-hover" onClick={() => model.signIn.cancel()}>
              Cancel
            </button>
          </>
        ) : (
          <>
            <p data-panel-view="sign-in">To use Orvik AI, please login first.</p>
            <button type="button" className={GRADIENT_BUTTON} onClick={() => void model.signIn.start()}>
              Login
            </button>
          </>
        )}
      </Centred>
    </WindowContainer>
  );
}
