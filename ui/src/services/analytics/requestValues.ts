// Values every analytics request carries, read from the page at the time of each send.

export interface RequestValues {
  lc?: string;
  tz?: string;
  ref?: string;
  so?: string;
  me?: string;
  ca?: string;
  te?: string;
  co?: string;
}

function timeZone(): string | undefined {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || undefined;
  } catch {
    // Without a usable time-zone setting the member is simply left out.
    return undefined;
  }
}

export function requestValues(): RequestValues {
  const query = new URLSearchParams(window.location.search);
  const first = (...names: string[]): string | undefined => {
    for (const name of names) {
      const value = query.get(name);
      if (value) return value;
    }
    return undefined;
  };
  return {
    lc: navigator.languages?.[0] ?? navigator.language ?? undefined,
    tz: timeZone(),
    ref: document.referrer || undefined,
    so: first("ref", "source", "utm_source"),
    me: first("utm_medium"),
    ca: first("utm_campaign"),
    te: first("utm_term"),
    co: first("utm_content"),
  };
}
