import { useEffect, useRef, useState } from "react";

export const CONFIRM_TIMEOUT_MS = 5_000;

/**
 * A destructive button's two steps: the first click asks ("Are you sure?") for 5 s, a second
 * click within that time runs the action and waits for it. Answers the confirming flag and
 * the click handler.
 */
export function useTwoStepConfirm(action: () => Promise<void>): [boolean, () => void] {
  const [confirming, setConfirming] = useState(false);
  const confirmingNow = useRef(false);
  const running = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const stopTimer = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };
  const end = () => {
    confirmingNow.current = false;
    setConfirming(false);
  };
  useEffect(() => stopTimer, []);

  const click = () => {
    if (running.current) return;
    if (!confirmingNow.current) {
      confirmingNow.current = true;
      setConfirming(true);
      timer.current = setTimeout(() => {
        timer.current = null;
        end();
      }, CONFIRM_TIMEOUT_MS);
      return;
    }
    stopTimer();
    running.current = true;
    void action().finally(() => {
      running.current = false;
      end();
    });
  };
  return [confirming, click];
}
