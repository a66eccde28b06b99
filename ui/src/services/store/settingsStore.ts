// The page's accessor of the shared settings store. The native store facility keeps
// store.json open for the whole run and serves every window, so the page has no
// opening step of its own: each call goes straight to the facility.

import { store } from "../../bridge/store";

export const StoreKey = {
  welcomeCompleted: "welcomeCompleted",
  promptHistory: "promptHistory",
  authCookies: "AuthCookies",
  user: "user",
  sendScreenshot: "sendScreenshot",
  screenShareInvisible: "screenShareInvisible",
  installedAt: "installedAt",
  themePreference: "themePreference",
} as const;

export type StoreKeyName = (typeof StoreKey)[keyof typeof StoreKey];

export const settingsStore = {
  /** The stored value, or null when the key is absent; callers apply the defaults. */
  get: <T = unknown>(key: StoreKeyName) => store.get<T>(key),
  /** Resolves once the facility has taken the value; the file is written later. */
  set: (key: StoreKeyName, value: unknown) => store.set(key, value),
  markWelcomeCompleted: () => store.set(StoreKey.welcomeCompleted, true),
  clearPromptHistory: () => store.set(StoreKey.promptHistory, []),
};

/** The stored sign-in credential; anything but a non-empty text counts as none. */
export async function readCredential(): Promise<string> {
  const value = await settingsStore.get(StoreKey.authCookies);
  return typeof value === "string" ? value : "";
}
