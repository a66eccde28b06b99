import { useEffect, useState } from "react";
import { desktopSetup, type DesktopSetup } from "../bridge/desktop";
import { reportFailure } from "../services/analytics";

/** The desktop's setup, read once when the view starts (null until it is in, or when the read failed). */
export function useDesktopSetup(): [DesktopSetup | null, (setup: DesktopSetup | null) => void] {
  const [setup, setSetup] = useState<DesktopSetup | null>(null);
  useEffect(() => {
    let mounted = true;
    desktopSetup.read().then(
      (value) => mounted && setSetup(value),
      (reason: unknown) => reportFailure("Desktop setup read failed", reason),
    );
    return () => {
      mounted = false;
    };
  }, []);
  return [setup, setSetup];
}
