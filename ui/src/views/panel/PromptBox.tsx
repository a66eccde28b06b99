import { useCallback, useEffect, useLayoutEffect, useRef, type KeyboardEvent } from "react";
import { appWindow } from "../../bridge/window";
import { usePanelModel, usePanelState } from "./usePanelState";

export const PROMPT_BOX_MAX_HEIGHT = 120;

/** The prompt text box: Enter sends, Shift+Enter breaks the line, arrows browse the history. */
export function PromptBox() {
  const model = usePanelModel();
  const { prompt, running, answered } = usePanelState(({ prompt, running, exchange }) => ({
    prompt,
    running,
    answered: exchange !== null,
  }));
  const box = useRef<HTMLTextAreaElement>(null);

  // Grows with its content up to 120 px, then scrolls.
  const fit = useCallback(() => {
    const element = box.current;
    if (!element) return;
    element.style.height = "auto";
    // Without a width (a window not shown yet) every word wraps: keep the one-row height.
    if (element.clientWidth === 0) return;
    element.style.height = `${Math.min(element.scrollHeight, PROMPT_BOX_MAX_HEIGHT)}px`;
  }, []);
  useLayoutEffect(fit, [prompt, fit]);

  // Fit again once the width is known or changes.
  useEffect(() => {
    const element = box.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    let width = element.clientWidth;
    const observer = new ResizeObserver(() => {
      if (element.clientWidth === width) return;
      width = element.clientWidth;
      fit();
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [fit]);

  useEffect(() => model.onFocusPrompt(() => box.current?.focus()), [model]);

  // The prompt view appearing while the panel is on screen (a sign-in completed, the
  // accessibility screen went away) is ready for typing, as after a summon.
  useEffect(() => {
    let mounted = true;
    appWindow.isVisible().then(
      (visible) => {
        if (mounted && visible) box.current?.focus();
      },
      () => undefined,
    );
    return () => {
      mounted = false;
    };
  }, []);

  // A disabled box loses the focus; give it back when the answer is done.
  const wasRunning = useRef(running);
  useEffect(() => {
    if (wasRunning.current && !running && document.hasFocus()) box.current?.focus();
    wasRunning.current = running;
  }, [running]);

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.nativeEvent.isComposing || event.shiftKey) return;
    const caret = event.currentTarget.selectionStart;
    let handled = false;
    if (event.key === "Enter") {
      handled = true;
      void model.generate();
    } else if (event.key === "ArrowUp") {
      handled = model.browseOlder(caret);
    } else if (event.key === "ArrowDown") {
      handled = model.browseNewer(caret);
    }
    if (handled) event.preventDefault();
  };

  return (
    <textarea
      ref={box}
      rows={1}
      value={prompt}
      disabled={running}
      placeholder={answered ? "Ask a follow-up" : "How can I help you today?"}
      aria-label="Prompt"
      onChange={(event) => model.edit(event.target.value)}
      onKeyDown={onKeyDown}
      className={
        "block w-full resize-none overflow-y-auto border-0 bg-transparent py-0.5 pr-8 text-sm text-text-primary " +
        "outline-none placeholder:text-text-tertiary disabled:opacity-60"
      }
    />
  );
}
