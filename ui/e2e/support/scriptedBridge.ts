// The native side as the page sees it, scripted for browser tests. Runs inside the page
// (serialised by addInitScript), so it must not refer to anything outside itself.

export interface BridgeScript {
  label: string;
  /** Holds the answer to window.label until the test calls window.__bridge.releaseLabel(). */
  holdLabel?: boolean;
  themePreference?: string | null;
}

export interface BridgeRecord {
  calls: { cmd: string; args: Record<string, unknown> }[];
  violations: string[];
  releaseLabel(): void;
}

declare global {
  interface Window {
    __bridge: BridgeRecord;
  }
}

export function installScriptedBridge(script: BridgeScript): void {
  let releaseLabel = () => {};
  const labelAnswered = script.holdLabel
    ? new Promise<void>((resolve) => (releaseLabel = resolve))
    : Promise.resolve();
  const record: BridgeRecord = { calls: [], violations: [], releaseLabel: () => releaseLabel() };
  window.__bridge = record;
  document.addEventListener("securitypolicyviolation", (event) =>
    record.violations.push(`${event.violatedDirective} ${event.blockedURI}`),
  );

  const answers: Record<string, (args: Record<string, unknown>) => unknown> = {
    "window.label": () => labelAnswered.then(() => script.label),
    "window.start_dragging": () => null,
    "store.get": (args) => (args.key === "themePreference" ? (script.themePreference ?? null) : null),
    "app.config": () => ({
      serviceUrl: "http://127.0.0.1:9",
      analyticsUrl: "http://127.0.0.1:9/log",
      analyticsProject: "AbCdEf123456",
      appId: "ai.orvik.test",
      automation: true,
    }),
    "app.version": () => "0.1.4",
    "os.info": () => ({ platform: "linux", arch: "x86_64", locale: "en-US", version: "12" }),
    "autostart.is_enabled": () => true,
    "autostart.enable": () => null,
    "http.fetch": () => Promise.reject("analytics is not reachable in browser tests"),
    hide_window: () => null,
    set_theme_preference: (args) => {
      setTimeout(() => window.__orvik?.dispatch("theme_preference_changed", args.theme));
      return null;
    },
  };

  window.webkit = {
    messageHandlers: {
      orvik: {
        postMessage(message) {
          record.calls.push(JSON.parse(JSON.stringify(message)));
          const answer = answers[message.cmd];
          if (!answer) return Promise.reject(`command ${message.cmd} not found`);
          return Promise.resolve().then(() => answer(message.args));
        },
      },
    },
  };
}
