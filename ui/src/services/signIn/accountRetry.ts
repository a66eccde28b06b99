/** Delays between account fetches while the service cannot be reached: 5 s, 30 s, then 5 min. */
const RETRY_DELAYS_MS = [5_000, 30_000, 300_000] as const;

export function accountRetryDelay(failedRetries: number): number {
  return RETRY_DELAYS_MS[Math.min(failedRetries, RETRY_DELAYS_MS.length - 1)]!;
}

/** How long an account fetch may take before the service counts as unreachable. */
export const ACCOUNT_FETCH_TIMEOUT_MS = 20_000;
