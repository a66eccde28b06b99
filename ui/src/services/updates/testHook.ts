import { app } from "../../bridge/app";
import { setUpdateState, type UpdateState } from "./updateState";

const STATES: readonly string[] = ["idle", "checking", "downloading", "restart", "managed"] satisfies UpdateState[];

/**
 * In test builds (WebKit automation compiled in and switched on) the integration tests
 * step the update state from outside the page, as the updater will.
 */
export async function installUpdateTestHook(): Promise<void> {
  const config = await app.config().catch(() => null);
  if (!config?.automation) return;
  window.__orvikTest = {
    setUpdateState(state: string) {
      if (!STATES.includes(state)) throw new Error(`unknown update state ${state}`);
      setUpdateState(state as UpdateState);
    },
  };
}
