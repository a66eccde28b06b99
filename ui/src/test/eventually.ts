// Waits on real time even while a test fakes timers (vi.waitFor would advance fake clocks).

const realTimeout = globalThis.setTimeout;

export function realDelay(ms: number): Promise<void> {
  return new Promise((resolve) => realTimeout(resolve, ms));
}

/** Retries `check` until it stops throwing, for at most `timeout` ms of real time. */
export async function eventually(check: () => void, timeout = 2_000): Promise<void> {
  const deadline = Date.now() + timeout;
  for (;;) {
    try {
      check();
      return;
    } catch (error) {
      if (Date.now() > deadline) throw error;
      await realDelay(5);
    }
  }
}
