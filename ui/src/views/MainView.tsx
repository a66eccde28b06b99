import { CloseButton } from "./CloseButton";
import { useEscapeToHide } from "./useEscapeToHide";
import { WindowContainer } from "./WindowContainer";

// Placeholder for the prompt panel.
export function MainView() {
  useEscapeToHide();
  return (
    <WindowContainer>
      <CloseButton />
      <p data-view="main" className="text-sm text-text-secondary">
        main
      </p>
    </WindowContainer>
  );
}
