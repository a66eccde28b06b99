// jsdom has no matchMedia; this one answers the dark colour-scheme query and lets a
// test flip the operating system's appearance.

type Listener = (event: MediaQueryListEvent) => void;

export interface ColorScheme {
  setDark(dark: boolean): void;
}

export function installColorScheme(initiallyDark: boolean): ColorScheme {
  let dark = initiallyDark;
  const listeners = new Set<Listener>();
  window.matchMedia = (query: string) => {
    const isDarkQuery = query === "(prefers-color-scheme: dark)";
    return {
      media: query,
      get matches() {
        return isDarkQuery && dark;
      },
      onchange: null,
      addEventListener: (_type: string, listener: Listener) => {
        if (isDarkQuery) listeners.add(listener);
      },
      removeEventListener: (_type: string, listener: Listener) => {
        listeners.delete(listener);
      },
      addListener: () => undefined,
      removeListener: () => undefined,
      dispatchEvent: () => false,
    } as unknown as MediaQueryList;
  };
  return {
    setDark(next) {
      dark = next;
      for (const listener of [...listeners]) listener({ matches: next } as MediaQueryListEvent);
    },
  };
}
