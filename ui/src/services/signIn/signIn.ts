// The panel's sign-in: the account load at start, the browser sign-in with its key
// exchange, sign-out, and keeping a stored credential through an unreachable service.

import { opener } from "../../bridge/opener";
import { reportFailure, trackEvent } from "../analytics";
import { AccountFetchError, fetchAccount, type Account } from "../service/account";
import { authorisedRequest, versionHeaders } from "../service/authorisedRequest";
import { serviceAddress, ServicePath } from "../service/serviceAddress";
import { readCredential, settingsStore, StoreKey } from "../store/settingsStore";
import { ACCOUNT_FETCH_TIMEOUT_MS, accountRetryDelay } from "./accountRetry";

export interface SignInState {
  signedIn: boolean;
  loadingAccount: boolean;
  /** The login key of a sign-in waiting for the browser, or null. */
  pendingKey: string | null;
}

export const POLL_INTERVAL_MS = 3_000;

export interface SignInOptions {
  newKey?: () => string;
  /** Told when a held credential is confirmed by a late account fetch. */
  onAccountLoaded?: () => void;
  /** Told when a fetched account record has been stored under `user`. */
  onAccountStored?: () => void;
}

type Timer = ReturnType<typeof setTimeout>;

function ignore(): void {
  // Background writes and polls fail silently by design.
}

function cookie(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

export class SignIn {
  #state: SignInState = { signedIn: false, loadingAccount: false, pendingKey: null };
  #listeners = new Set<() => void>();
  #newKey: () => string;
  #onAccountLoaded: () => void;
  #onAccountStored: () => void;
  #pollTimer: Timer | null = null;
  // Set while signed in on a stored credential that the service has not confirmed yet.
  #accountOwed = false;
  #retryTimer: Timer | null = null;
  #failedRetries = 0;
  #retryInFlight = false;
  // Bumped whenever the owed account stops mattering, so a late answer is dropped.
  #accountEpoch = 0;

  constructor({
    newKey = () => crypto.randomUUID(),
    onAccountLoaded = ignore,
    onAccountStored = ignore,
  }: SignInOptions = {}) {
    this.#newKey = newKey;
    this.#onAccountLoaded = onAccountLoaded;
    this.#onAccountStored = onAccountStored;
  }

  get state(): SignInState {
    return this.#state;
  }

  /** True while the panel counts as signed in on a credential the service has not confirmed. */
  get accountOwed(): boolean {
    return this.#accountOwed;
  }

  subscribe(listener: () => void): () => void {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  }

  #set(change: Partial<SignInState>): void {
    const next = { ...this.#state, ...change };
    if (
      next.signedIn === this.#state.signedIn &&
      next.loadingAccount === this.#state.loadingAccount &&
      next.pendingKey === this.#state.pendingKey
    ) {
      return;
    }
    this.#state = next;
    for (const listener of [...this.#listeners]) listener();
  }

  /**
   * Runs once when the panel starts. The credential is cleared only when the service
   * rejects it; an unreachable service keeps it and the account is fetched again later.
   */
  async loadAtStart(): Promise<void> {
    this.#set({ loadingAccount: true });
    try {
      this.#adopt(await fetchWithTimeout());
      this.#set({ signedIn: true });
    } catch (error) {
      await this.#afterFailedLoad(error);
    } finally {
      this.#set({ loadingAccount: false });
    }
  }

  async #afterFailedLoad(error: unknown): Promise<void> {
    if (error instanceof AccountFetchError && error.kind === "rejected") {
      this.signOut();
      return;
    }
    let credential: string;
    try {
      credential = await readCredential();
    } catch {
      // Without knowing whether a credential is stored, show the sign-in view but keep it.
      this.#set({ signedIn: false });
      return;
    }
    if (credential === "") {
      // Nothing to clear. Writing the empty value anyway could wipe a credential stored
      // since the read above.
      this.signedOutElsewhere();
      return;
    }
    this.#accountOwed = true;
    this.#failedRetries = 0;
    this.#set({ signedIn: true });
    this.#scheduleRetry();
  }

  #adopt(account: Account): void {
    settingsStore.set(StoreKey.user, account).then(() => this.#onAccountStored(), ignore);
  }

  #scheduleRetry(): void {
    this.#clearRetryTimer();
    this.#retryTimer = setTimeout(() => {
      this.#retryTimer = null;
      void this.#retryAccount();
    }, accountRetryDelay(this.#failedRetries));
  }

  #clearRetryTimer(): void {
    if (this.#retryTimer !== null) clearTimeout(this.#retryTimer);
    this.#retryTimer = null;
  }

  async #retryAccount(): Promise<void> {
    if (!this.#accountOwed || this.#retryInFlight) return;
    this.#retryInFlight = true;
    const epoch = this.#accountEpoch;
    try {
      const account = await fetchWithTimeout();
      if (epoch !== this.#accountEpoch) return;
      this.#adopt(account);
      this.#stopOwing();
      this.#onAccountLoaded();
    } catch (error) {
      if (epoch !== this.#accountEpoch) return;
      if (error instanceof AccountFetchError && error.kind === "rejected") {
        this.signOut();
      } else {
        this.#failedRetries += 1;
        this.#scheduleRetry();
      }
    } finally {
      this.#retryInFlight = false;
    }
  }

  #stopOwing(): void {
    this.#accountOwed = false;
    this.#accountEpoch += 1;
    this.#clearRetryTimer();
  }

  /** A summon asks again at once for an account that is still owed. */
  summoned(): void {
    if (!this.#accountOwed || this.#retryInFlight) return;
    this.#clearRetryTimer();
    void this.#retryAccount();
  }

  /** Opens the sign-in page in the browser with a new login key and starts polling. */
  async start(): Promise<void> {
    const key = this.#newKey();
    try {
      await opener.openUrl(await serviceAddress(ServicePath.obtainLoginToken, { key }));
    } catch (error) {
      reportFailure("Error opening login URL", error);
      return;
    }
    this.#set({ pendingKey: key });
    this.#stopPolling();
    // Polls do not wait for each other: a slow answer may overlap the next poll.
    this.#pollTimer = setInterval(() => void this.#poll(), POLL_INTERVAL_MS);
  }

  cancel(): void {
    this.#stopPolling();
    this.#set({ pendingKey: null });
  }

  #stopPolling(): void {
    if (this.#pollTimer !== null) clearInterval(this.#pollTimer);
    this.#pollTimer = null;
  }

  async #poll(): Promise<void> {
    const key = this.#state.pendingKey;
    if (key === null) return;
    try {
      const response = await authorisedRequest(await serviceAddress(ServicePath.exchangeKey, { key }), {
        headers: await versionHeaders(),
      });
      if (!response.ok) {
        await response.body.cancel();
        return;
      }
      const answer = await response.json<unknown>();
      if (typeof answer !== "object" || answer === null) return;
      const { authCookie, refreshCookie } = answer as Record<string, unknown>;
      const auth = cookie(authCookie);
      const refresh = cookie(refreshCookie);
      if (auth === null || refresh === null) return;
      this.#accept(`${auth}; ${refresh}`);
    } catch {
      // Not signed in yet, as far as this poll can tell; the next one asks again.
    }
  }

  #accept(credential: string): void {
    settingsStore.set(StoreKey.authCookies, credential).catch(ignore);
    const wasSignedIn = this.#state.signedIn;
    this.#stopPolling();
    this.#stopOwing();
    this.#set({ signedIn: true, pendingKey: null });
    if (!wasSignedIn) void trackEvent("LOGGED_IN");
    void this.#fetchAfterSignIn();
  }

  /**
   * The account of the user who just signed in, so the settings window shows it now rather
   * than after a restart. A failure leaves the record of the last start; the sign-in stands.
   */
  async #fetchAfterSignIn(): Promise<void> {
    const epoch = this.#accountEpoch;
    try {
      const account = await fetchWithTimeout();
      if (epoch === this.#accountEpoch && this.#state.signedIn) this.#adopt(account);
    } catch {
      // Fetched again at the next start.
    }
  }

  /** Clears the credential and shows the sign-in view; the cached account record stays. */
  signOut(): void {
    settingsStore.set(StoreKey.authCookies, "").catch(ignore);
    this.#stopOwing();
    this.#set({ signedIn: false });
  }

  /** Another window cleared the credential: show the sign-in view without writing again. */
  signedOutElsewhere(): void {
    this.#stopOwing();
    this.#set({ signedIn: false });
  }

  dispose(): void {
    this.#stopPolling();
    this.#stopOwing();
    this.#listeners.clear();
  }
}

async function fetchWithTimeout(): Promise<Account> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), ACCOUNT_FETCH_TIMEOUT_MS);
  try {
    return await fetchAccount(controller.signal);
  } finally {
    clearTimeout(timer);
  }
}
