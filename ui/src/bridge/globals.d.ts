import type { EventHandler, InvokeArgs } from "./transport";

declare global {
  interface Window {
    __orvik?: { dispatch(name: string, payload: unknown): void };
    orvik?: {
      invoke<T = unknown>(cmd: string, args?: InvokeArgs): Promise<T>;
      listen(event: string, handler: EventHandler): () => void;
    };
    /** Test builds only: lets the integration tests step page state they cannot reach otherwise. */
    __orvikTest?: { setUpdateState(state: string): void };
  }
}

export {};
