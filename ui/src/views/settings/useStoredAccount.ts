import { useEffect, useState } from "react";
import { onAccountChanged } from "../../bridge/program";
import { settingsStore, StoreKey } from "../../services/store/settingsStore";

export type StoredAccount = { email?: unknown; subscription?: unknown } | null;

function asAccount(value: unknown): StoredAccount {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as StoredAccount) : null;
}

/**
 * The account record under `user`, read when the view starts, each time the window is shown
 * or focused, and when the panel says the sign-in state or the record changed: the window
 * lives for the whole run, and a copy read once went stale at the first sign-in.
 */
export function useStoredAccount(): StoredAccount {
  const [account, setAccount] = useState<StoredAccount>(null);
  useEffect(() => {
    let mounted = true;
    let reads = 0;
    const read = () => {
      const read = ++reads;
      settingsStore.get(StoreKey.user).then(
        (value) => {
          // Only the latest read counts; a failed one keeps what is shown.
          if (mounted && read === reads) setAccount(asAccount(value));
        },
        () => undefined,
      );
    };
    const onVisibility = () => {
      if (document.visibilityState === "visible") read();
    };
    read();
    document.addEventListener("visibilitychange", onVisibility);
    window.addEventListener("focus", read);
    const stopListening = onAccountChanged(read);
    return () => {
      mounted = false;
      document.removeEventListener("visibilitychange", onVisibility);
      window.removeEventListener("focus", read);
      stopListening();
    };
  }, []);
  return account;
}
