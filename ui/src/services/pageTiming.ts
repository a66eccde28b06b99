// Spans of the page's own work, as User Timing measures, for the render benchmark. Off
// unless the page's `__orvikTiming` flag is set, so normal use pays one property read.

declare global {
  interface Window {
    /** Set by the render benchmark: record page work as `performance.measure` entries. */
    __orvikTiming?: boolean;
  }
}

/** Runs `work`, recording it as a measure named `name` while timing is on. */
export function timed<T>(name: string, work: () => T): T {
  if (typeof window === "undefined" || window.__orvikTiming !== true) return work();
  const start = performance.now();
  try {
    return work();
  } finally {
    performance.measure(name, { start, end: performance.now() });
  }
}

/** The start of a span that ends elsewhere (a render and its effects); null while timing is off. */
export function spanStart(): number | null {
  return typeof window !== "undefined" && window.__orvikTiming === true ? performance.now() : null;
}

export function spanEnd(name: string, start: number | null): void {
  if (start !== null) performance.measure(name, { start, end: performance.now() });
}
