import { useMemo, type Ref } from "react";
import { AnswerArea } from "../answer/AnswerArea";
import type { AnswerSource } from "../answer/useAnswerPerFrame";
import { CloseButton } from "../CloseButton";
import { WindowContainer } from "../WindowContainer";
import { BottomBar } from "./BottomBar";
import { PANEL_CONTAINER_ERROR, PANEL_CONTAINER_FIT } from "./panelLook";
import { PromptBox } from "./PromptBox";
import { usePanelModel, usePanelState } from "./usePanelState";

interface PromptViewProps {
  containerRef: Ref<HTMLDivElement>;
  onMenuOpenChange(picker: string, open: boolean): void;
  /** Called after each change of the answer's DOM. */
  onAnswerShown(): void;
}

export const WRITING_THE_ANSWER = "Writing the answer\u2026";

export function PromptView({ containerRef, onMenuOpenChange, onAnswerShown }: PromptViewProps) {
  const model = usePanelModel();
  // Read straight from the model: the answer's chunks re-render the answer, not this view.
  const answer = useMemo<AnswerSource>(
    () => ({ current: () => model.getState().exchange, subscribe: model.subscribe }),
    [model],
  );
  const { exchangeId, question, stopped, error, running, writing } = usePanelState(({ exchange, error, running, mode }) => ({
    exchangeId: exchange?.id ?? null,
    question: exchange?.question ?? "",
    stopped: exchange?.stopped === true,
    error,
    running,
    writing: running && mode === "insert",
  }));
  const look = error ? `${PANEL_CONTAINER_FIT} ${PANEL_CONTAINER_ERROR}` : PANEL_CONTAINER_FIT;
  return (
    <WindowContainer ref={containerRef} className={look}>
      {exchangeId !== null && (
        <>
          <AnswerArea
            exchangeId={exchangeId}
            question={question}
            answer={answer}
            stopped={stopped}
            onShown={onAnswerShown}
            running={running}
          />
          <hr className="my-2 border-0 border-t border-border-primary/50" />
        </>
      )}
      <div className="relative" data-panel-view="prompt">
        <PromptBox />
        <CloseButton className="absolute right-0 top-0" />
      </div>
      {/* An insert's answer is not shown as it comes: say that it is on its way. */}
      {writing && (
        <p data-writing role="status" className="pt-1 text-xs text-text-secondary">
          {WRITING_THE_ANSWER}
        </p>
      )}
      <BottomBar onMenuOpenChange={onMenuOpenChange} />
    </WindowContainer>
  );
}
