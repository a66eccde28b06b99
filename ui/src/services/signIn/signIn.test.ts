import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { errorReports } from "../../test/analyticsConfig";
import { customEvents, installPanelNative, type PanelNative } from "../../test/panelNative";
import { gate, type ServiceAnswer } from "../../test/scriptedService";
import { eventually, realDelay } from "../../test/eventually";
import { SignIn } from "./signIn";
import { useTestServers } from "../../test/testServers";

const KEY = "3f1c2a9e-8b7d-4e6f-a5c4-1d2e3f4a5b6c";
const CREDENTIAL = "auth-1; refresh-1";
const ACCOUNT = { email: "ada@example.org", subscription: { status: "active" } };

const servers = useTestServers();
let native: PanelNative;
let signIn: SignIn;

beforeEach(() => {
  servers.service.reset();
  servers.analytics.requests.length = 0;
});
afterEach(() => {
  signIn?.dispose();
  native?.uninstall();
  vi.useRealTimers();
});

/** Waits until only `held` transfers are still open and their effects have run. */
async function settled(held = 0) {
  await eventually(() => expect(native.openTransfers()).toBe(held));
  await realDelay(20);
}

async function requestsTo(path: string, count: number) {
  await eventually(() => expect(servers.service.requestsTo(path)).toHaveLength(count));
}

describe("account load at start", () => {
  it.each<[string, ServiceAnswer, string, boolean, string]>([
    ["an account", { json: ACCOUNT }, CREDENTIAL, true, CREDENTIAL],
    ["401", { status: 401, json: { message: "Unauthorized" } }, CREDENTIAL, false, ""],
    ["403", { status: 403, body: "forbidden" }, CREDENTIAL, false, ""],
    ["2xx with null", { json: null }, CREDENTIAL, false, ""],
    ["500", { status: 500, body: "<html>oops</html>" }, CREDENTIAL, true, CREDENTIAL],
    ["a transport failure", { drop: true }, CREDENTIAL, true, CREDENTIAL],
    ["a 200 page that is not JSON", { body: "<html>portal</html>" }, CREDENTIAL, true, CREDENTIAL],
    ["a transport failure with no credential", { drop: true }, "", false, ""],
  ])("after %s the panel is signed in: %s", async (_, answer, stored, signedIn, credentialAfter) => {
    native = installPanelNative(servers.service, servers.analytics, { store: { AuthCookies: stored } });
    servers.service.queue("/api/me", answer);
    signIn = new SignIn();
    const states: boolean[] = [];
    signIn.subscribe(() => states.push(signIn.state.loadingAccount));
    await signIn.loadAtStart();
    expect(signIn.state).toEqual({ signedIn, loadingAccount: false, pendingKey: null });
    expect(states[0]).toBe(true);
    expect(native.store.get("AuthCookies")).toBe(credentialAfter);
    expect(native.store.get("user")).toEqual(answer.json === ACCOUNT ? ACCOUNT : undefined);
    expect(signIn.accountOwed).toBe(signedIn && answer.json !== ACCOUNT);
    const [request] = servers.service.requestsTo("/api/me");
    expect(request!.headers.authcookies).toBe(stored === "" ? undefined : stored);
  });

  it("with no credential stored and no service, writes none (a credential stored meanwhile stays)", async () => {
    native = installPanelNative(servers.service, servers.analytics);
    servers.service.queue("/api/me", { drop: true });
    signIn = new SignIn();
    await signIn.loadAtStart();
    expect(signIn.state.signedIn).toBe(false);
    expect(native.callsOf("store.set").filter((args) => args.key === "AuthCookies")).toEqual([]);
  });

  it("keeps an unconfirmed credential and fetches again after 5 s, 30 s, every 5 min and at a summon", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    native = installPanelNative(servers.service, servers.analytics, { store: { AuthCookies: CREDENTIAL } });
    const loaded = vi.fn();
    servers.service.queue("/api/me", { drop: true }, { status: 503 }, { drop: true }, { status: 502 }, { json: ACCOUNT });
    signIn = new SignIn({ onAccountLoaded: loaded });
    await signIn.loadAtStart();
    expect(signIn.state.signedIn).toBe(true);

    const steps: [number, number][] = [
      [4_999, 1],
      [1, 2],
      [29_999, 2],
      [1, 3],
      [299_999, 3],
      [1, 4],
    ];
    for (const [ms, count] of steps) {
      await vi.advanceTimersByTimeAsync(ms);
      await requestsTo("/api/me", count);
      await settled();
    }
    expect(native.store.get("user")).toBeUndefined();
    signIn.summoned();
    await requestsTo("/api/me", 5);
    await settled();
    expect(native.store.get("user")).toEqual(ACCOUNT);
    expect(loaded).toHaveBeenCalledOnce();
    expect(signIn.accountOwed).toBe(false);

    await vi.advanceTimersByTimeAsync(3_600_000);
    signIn.summoned();
    await settled();
    expect(servers.service.requestsTo("/api/me")).toHaveLength(5);
    expect([signIn.state.signedIn, native.store.get("AuthCookies")]).toEqual([true, CREDENTIAL]);
  });

  it("counts a fetch that takes too long as unreachable and signs out when a retry is rejected", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    native = installPanelNative(servers.service, servers.analytics, { store: { AuthCookies: CREDENTIAL } });
    const never = gate();
    servers.service.queue("/api/me", { hold: never.promise }, { status: 401 });
    signIn = new SignIn();
    const loading = signIn.loadAtStart();
    await requestsTo("/api/me", 1);
    await vi.advanceTimersByTimeAsync(20_000);
    await loading;
    expect([signIn.state.signedIn, signIn.accountOwed]).toEqual([true, true]);

    await vi.advanceTimersByTimeAsync(5_000);
    await requestsTo("/api/me", 2);
    // The abandoned first request had no head yet; its transfer is ended all the same.
    await settled(0);
    expect([signIn.state.signedIn, native.store.get("AuthCookies")]).toEqual([false, ""]);
    never.open();
  });

  it("stops fetching the account once signed out", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    native = installPanelNative(servers.service, servers.analytics, { store: { AuthCookies: CREDENTIAL } });
    servers.service.fallback["/api/me"] = { status: 503 };
    signIn = new SignIn();
    await signIn.loadAtStart();
    signIn.signOut();
    await vi.advanceTimersByTimeAsync(600_000);
    signIn.summoned();
    await settled();
    expect(servers.service.requestsTo("/api/me")).toHaveLength(1);
  });
});

describe("browser sign-in", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
  });

  async function startWaiting(store: Record<string, unknown> = {}) {
    native = installPanelNative(servers.service, servers.analytics, { store });
    signIn = new SignIn({ newKey: () => KEY });
    await signIn.start();
    expect(signIn.state.pendingKey).toBe(KEY);
  }

  async function poll(count: number, held = 0) {
    vi.advanceTimersByTime(3_000);
    await requestsTo("/api/exchange-key", count);
    await settled(held);
  }

  it("polls every 3 s without waiting for earlier polls and takes only both cookies", async () => {
    const slow = gate();
    servers.service.queue(
      "/api/exchange-key",
      { status: 425, hold: slow.promise },
      { status: 404 },
      { json: { authCookie: "auth-1" } },
      { json: { authCookie: "", refreshCookie: "refresh-1" } },
      { body: "not json" },
      { json: { authCookie: "auth-1", refreshCookie: "refresh-1" } },
    );
    await startWaiting();
    expect(native.callsOf("opener.open_url")).toEqual([{ url: `${servers.service.origin}/obtain-login-token?key=${KEY}` }]);

    vi.advanceTimersByTime(2_999);
    await settled();
    expect(servers.service.requestsTo("/api/exchange-key")).toHaveLength(0);
    vi.advanceTimersByTime(1);
    await requestsTo("/api/exchange-key", 1);
    // The first poll is still unanswered when the next ones go out.
    for (const count of [2, 3, 4, 5]) {
      await poll(count, 1);
      expect(signIn.state).toEqual({ signedIn: false, loadingAccount: false, pendingKey: KEY });
      expect(native.store.has("AuthCookies")).toBe(false);
    }
    await poll(6, 1);
    expect(signIn.state).toEqual({ signedIn: true, loadingAccount: false, pendingKey: null });
    expect(native.store.get("AuthCookies")).toBe(CREDENTIAL);

    slow.open();
    await settled();
    vi.advanceTimersByTime(30_000);
    await settled();
    expect(servers.service.requestsTo("/api/exchange-key")).toHaveLength(6);
    for (const request of servers.service.requestsTo("/api/exchange-key")) {
      expect(request.path).toBe(`/api/exchange-key?key=${KEY}`);
      expect(request.headers["x-orvik-version"]).toBe("0.1.4");
      expect(request.headers.authcookies).toBeUndefined();
    }
    await eventually(() => expect(customEvents(servers.analytics)).toEqual([["LOGGED_IN", undefined]]));
  });

  it("fetches and stores the new account after the exchange, and says so", async () => {
    servers.service.queue("/api/exchange-key", { json: { authCookie: "auth-1", refreshCookie: "refresh-1" } });
    servers.service.queue("/api/me", { json: ACCOUNT });
    native = installPanelNative(servers.service, servers.analytics, { store: { user: { email: "old@x.org" } } });
    let stored = 0;
    signIn = new SignIn({ newKey: () => KEY, onAccountStored: () => (stored += 1) });
    await signIn.start();
    await poll(1);
    await eventually(() => expect(stored).toBe(1));
    expect(native.store.get("user")).toEqual(ACCOUNT);
    expect(servers.service.requestsTo("/api/me")[0]!.headers.authcookies).toBe(CREDENTIAL);
  });

  it("stops polling on cancel", async () => {
    servers.service.fallback["/api/exchange-key"] = { status: 425 };
    await startWaiting();
    await poll(1);
    signIn.cancel();
    expect(signIn.state.pendingKey).toBeNull();
    vi.advanceTimersByTime(30_000);
    await settled();
    expect(servers.service.requestsTo("/api/exchange-key")).toHaveLength(1);
  });

  it("polls for the newer key when started again", async () => {
    servers.service.fallback["/api/exchange-key"] = { status: 425 };
    native = installPanelNative(servers.service, servers.analytics);
    const keys = ["first-key", KEY];
    signIn = new SignIn({ newKey: () => keys.shift()! });
    await signIn.start();
    vi.advanceTimersByTime(2_000);
    await signIn.start();
    expect(signIn.state.pendingKey).toBe(KEY);
    vi.advanceTimersByTime(3_000);
    await requestsTo("/api/exchange-key", 1);
    await settled();
    expect(servers.service.requestsTo("/api/exchange-key").map((request) => request.path)).toEqual([
      `/api/exchange-key?key=${KEY}`,
    ]);
  });

  it("reports a browser that cannot be opened and keeps waiting for nothing", async () => {
    native = installPanelNative(servers.service, servers.analytics, {
      handlers: {
        "opener.open_url": () => {
          throw new Error("no browser registered");
        },
      },
    });
    signIn = new SignIn({ newKey: () => KEY });
    await signIn.start();
    expect(signIn.state.pendingKey).toBeNull();
    vi.advanceTimersByTime(9_000);
    await settled();
    expect(servers.service.requestsTo("/api/exchange-key")).toHaveLength(0);
    await eventually(() =>
      expect(errorReports(servers.analytics)).toEqual([{ name: "Error opening login URL", message: "no browser registered" }]),
    );
  });
});

it("signs out by clearing the credential and keeping the account record", async () => {
  native = installPanelNative(servers.service, servers.analytics, { store: { AuthCookies: CREDENTIAL } });
  servers.service.queue("/api/me", { json: ACCOUNT });
  signIn = new SignIn();
  await signIn.loadAtStart();
  signIn.signOut();
  await settled();
  expect([signIn.state.signedIn, native.store.get("AuthCookies"), native.store.get("user")]).toEqual([
    false,
    "",
    ACCOUNT,
  ]);
});
