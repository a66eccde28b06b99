import { createRoot } from "react-dom/client";
import { installBridge } from "./bridge/transport";
import { Router } from "./Router";
import { createAnalytics } from "./services/analytics";
import { ensureLaunchAtLogin } from "./services/launchAtLogin";
import { installUpdateTestHook } from "./services/updates/testHook";
import { ThemeProvider } from "./theme/ThemeProvider";
import "./styles.css";

// Page load, in every window: bridge, analytics client, launch at login (not awaited), views.
installBridge();
createAnalytics();
void ensureLaunchAtLogin();
void installUpdateTestHook();

const root = document.getElementById("root");
if (!root) throw new Error("page has no #root element");
createRoot(root).render(
  <ThemeProvider>
    <Router />
  </ThemeProvider>,
);
