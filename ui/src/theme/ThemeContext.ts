import { createContext, useContext } from "react";
import type { ResolvedTheme, ThemePreference } from "./preference";

export interface ThemeState {
  preference: ThemePreference;
  resolved: ResolvedTheme;
  /** Applies the preference here at once and sends it to every window through the native layer. */
  setPreference(preference: ThemePreference): Promise<void>;
}

// What views see outside a provider.
export const ThemeContext = createContext<ThemeState>({
  preference: "system",
  resolved: "light",
  setPreference: () => Promise.resolve(),
});

export function useTheme(): ThemeState {
  return useContext(ThemeContext);
}
