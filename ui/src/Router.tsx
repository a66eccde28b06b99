import { useEffect, useState } from "react";
import { appWindow } from "./bridge/window";
import { PromptPanel } from "./views/panel/PromptPanel";
import { SettingsView } from "./views/settings/SettingsView";
import { WelcomeView } from "./views/welcome/WelcomeView";

/** Shows the view of the hosting window's label; nothing until the label is known. */
export function Router() {
  const [label, setLabel] = useState<string | null>(null);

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
  if (label === "welcome") return <WelcomeView />;
  if (label === "settings") return <SettingsView />;
  return <PromptPanel />;
}
