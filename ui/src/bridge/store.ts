import { invoke } from "./transport";

/** The shared settings store (store.json); the native side saves 100 ms after the last change. */
export const store = {
  get: <T = unknown>(key: string) => invoke<T | null>("store.get", { key }),
  set: (key: string, value: unknown) => invoke<null>("store.set", { key, value }),
};
