export type ThemePreference = "system" | "light" | "dark";
export type ResolvedTheme = "light" | "dark";

export const DARK_SCHEME_QUERY = "(prefers-color-scheme: dark)";

/**
 * A stored value or event payload as a preference. Missing or empty means `system`; so does
 * any other unknown text, so a stray value can never leave a window without a theme.
 */
export function parsePreference(value: unknown): ThemePreference {
  return value === "light" || value === "dark" ? value : "system";
}

export function resolveTheme(preference: ThemePreference, systemPrefersDark: boolean): ResolvedTheme {
  if (preference === "system") return systemPrefersDark ? "dark" : "light";
  return preference;
}

/** Dark is carried by data-theme="dark" on the root element; light is its absence. */
export function applyResolvedTheme(root: HTMLElement, theme: ResolvedTheme): void {
  root.removeAttribute("data-theme");
  if (theme !== "light") root.setAttribute("data-theme", theme);
}
