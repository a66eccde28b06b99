import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { onThemePreferenceChanged, setThemePreference } from "../bridge/program";
import { store } from "../bridge/store";
import { reportFailure } from "../services/analytics";
import {
  applyResolvedTheme,
  DARK_SCHEME_QUERY,
  parsePreference,
  resolveTheme,
  type ResolvedTheme,
  type ThemePreference,
} from "./preference";
import { ThemeContext, type ThemeState } from "./ThemeContext";

function systemPrefersDark(): boolean {
  return window.matchMedia(DARK_SCHEME_QUERY).matches;
}

export function ThemeProvider({ children }: { children: ReactNode }) {
  const [preference, setPreferenceState] = useState<ThemePreference>("system");
  const [resolved, setResolved] = useState<ResolvedTheme>("light");
  // Set once an event or the setter chose a preference: a slower start-up read is then stale.
  const chosen = useRef(false);

  const apply = useCallback((next: ThemePreference) => {
    const theme = resolveTheme(next, systemPrefersDark());
    setResolved(theme);
    applyResolvedTheme(document.documentElement, theme);
  }, []);

  const adopt = useCallback(
    (next: ThemePreference) => {
      setPreferenceState(next);
      apply(next);
    },
    [apply],
  );

  useEffect(() => {
    let mounted = true;
    const unlisten = onThemePreferenceChanged((theme) => {
      chosen.current = true;
      adopt(parsePreference(theme));
    });
    store.get("themePreference").then(
      (stored) => {
        if (mounted && !chosen.current) adopt(parsePreference(stored));
      },
      (error: unknown) => reportFailure("Error loading theme preference", error),
    );
    return () => {
      mounted = false;
      unlisten();
    };
  }, [adopt]);

  // Follow the operating system's appearance only while the preference is `system`.
  useEffect(() => {
    if (preference !== "system") return;
    const query = window.matchMedia(DARK_SCHEME_QUERY);
    const onChange = () => apply("system");
    query.addEventListener("change", onChange);
    return () => query.removeEventListener("change", onChange);
  }, [preference, apply]);

  const setPreference = useCallback(
    async (next: ThemePreference) => {
      chosen.current = true;
      adopt(next);
      try {
        await setThemePreference(next);
      } catch (error) {
        reportFailure("Error broadcasting theme preference", error);
      }
    },
    [adopt],
  );

  const value = useMemo<ThemeState>(
    () => ({ preference, resolved, setPreference }),
    [preference, resolved, setPreference],
  );
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}
