import { useEffect, useState } from "react";
import { appWindow } from "./bridge/window";
import { useShownOnce } from "./useShownOnce";
import { PromptPanel } from "./views/panel/PromptPanel";
import { SettingsView } from "./views/settings/SettingsView";
import { WelcomeView } from "./views/welcome/WelcomeView";

/**
 * Shows the view of the hosting window's label; nothing until the label is known. The welcome
 * and settings views start at their window's first showing; the panel's starts at once, so a
 * summon finds it ready.
 */
export function Router() {
  const [label, setLabel] = useState<string | null>(null);
  const shown = useShownOnce();

  useEffect(() => {
    let mounted = true;
    appWindow.label().then(
      (value) => {
        if (mounted) setLabel(value);
      },
      (error: unknown) => console.error("Reading the window label failed:", error),
    );
    return () => {
      mounted = false;
    };
  }, []);

  if (label === null) return null;
  if (label === "welcome") return shown ? <WelcomeView /> : null;
  if (label === "settings") return shown ? <SettingsView /> : null;
  return <PromptPanel />;
}
