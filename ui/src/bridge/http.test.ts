import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { installFakeNative, type FakeNative } from "../test/fakeNative";
import { startRecordingServer, type RecordingServer } from "../test/recordingServer";
import { httpFetch } from "./http";

let native: FakeNative;
afterEach(() => native.uninstall());

const base64 = (bytes: number[] | string) =>
  Buffer.from(typeof bytes === "string" ? bytes : Uint8Array.from(bytes)).toString("base64");

/** A native side that answers the head and then sends the given body events, in order. */
function scripted(
  status: number,
  events: Record<string, unknown>[],
  { bodyFirst = false, headLater = new Promise<void>((resolve) => resolve()) } = {},
) {
  let id = 100;
  native = installFakeNative({
    "http.fetch": () => {
      id += 1;
      const head = { id, status, headers: { "Content-Type": "application/json" } };
      for (const event of events) native.dispatch("http.body", { id, ...event });
      // With bodyFirst the body events (queued above) reach the page before the answer.
      if (bodyFirst) return new Promise((resolve) => setTimeout(() => resolve(head), 0));
      return headLater.then(() => head);
    },
    "http.abort": () => null,
  });
}

describe("against a loopback server", () => {
  let server: RecordingServer;
  beforeAll(async () => {
    server = await startRecordingServer();
  });
  afterAll(() => server.close());

  it("sends method, headers and body and reads the answer", async () => {
    native = installFakeNative();
    server.reply.status = 201;
    server.reply.body = '{"ok":"grüße"}';
    const response = await httpFetch(`${server.origin}/api/me?x=1`, {
      method: "PUT",
      headers: { "X-Orvik-Version": "0.1.4" },
      body: "näh",
    });
    expect([response.status, response.ok, response.headers.get("content-type")]).toEqual([
      201,
      true,
      "text/plain",
    ]);
    expect(await response.json()).toEqual({ ok: "grüße" });
    const [request] = server.requests;
    expect(request!.method).toBe("PUT");
    expect(request!.path).toBe("/api/me?x=1");
    expect(request!.headers["x-orvik-version"]).toBe("0.1.4");
    expect(request!.body.toString("utf8")).toBe("näh");
  });

  it("rejects with the transport's text when no head arrives", async () => {
    native = installFakeNative();
    await expect(httpFetch("http://127.0.0.1:9/")).rejects.toThrow(/ECONNREFUSED/);
  });
});

describe("streamed bodies", () => {
  // "€" is E2 82 AC: split across chunks it must still decode as one character.
  const chunks = [{ chunk: base64([0x7b, 0x22, 0x61, 0x22, 0x3a, 0x22, 0xe2, 0x82]) }, { chunk: base64([0xac, 0x22, 0x7d]) }];

  it.each([
    ["after the head", false],
    ["before the head", true],
  ])("assembles chunks arriving %s, across a split character", async (_, bodyFirst) => {
    scripted(200, [...chunks, { done: true }], { bodyFirst });
    const response = await httpFetch("https://service.test/");
    expect(await response.json()).toEqual({ a: "€" });
  });

  it("fails the body with the native error text", async () => {
    scripted(502, [{ chunk: base64("par") }, { error: "connection reset" }]);
    const response = await httpFetch("https://service.test/");
    expect(response.ok).toBe(false);
    await expect(response.text()).rejects.toThrow("connection reset");
  });

  it("stops the transfer when the reader cancels or the signal aborts", async () => {
    scripted(200, [{ chunk: base64("first") }]);
    const cancelled = await httpFetch("https://service.test/");
    await cancelled.body.cancel();

    const controller = new AbortController();
    const aborted = await httpFetch("https://service.test/", { signal: controller.signal });
    const reader = aborted.body.getReader();
    expect(new TextDecoder().decode((await reader.read()).value)).toBe("first");
    controller.abort();
    await expect(reader.read()).rejects.toMatchObject({ name: "AbortError" });

    await vi.waitFor(() => expect(native.callsOf("http.abort")).toEqual([{ id: 101 }, { id: 102 }]));
  });

  it("rejects on abort while waiting for the head, stops the transfer by its ticket and again once its id is known", async () => {
    let releaseHead = () => undefined as void;
    scripted(200, [], { headLater: new Promise<void>((resolve) => (releaseHead = resolve)) });
    const controller = new AbortController();
    const pending = httpFetch("https://service.test/", { signal: controller.signal });
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
    const [fetched] = native.callsOf("http.fetch");
    expect(fetched!.ticket).toEqual(expect.any(String));
    expect(native.callsOf("http.abort")).toEqual([{ ticket: fetched!.ticket }]);
    releaseHead();
    await vi.waitFor(() => expect(native.callsOf("http.abort")).toEqual([{ ticket: fetched!.ticket }, { id: 101 }]));
    // Only a transfer that can be abandoned is named.
    await httpFetch("https://service.test/");
    expect(native.callsOf("http.fetch")[1]).not.toHaveProperty("ticket");
  });

  it("rejects at once for an already aborted signal", async () => {
    scripted(200, []);
    await expect(httpFetch("https://service.test/", { signal: AbortSignal.abort() })).rejects.toMatchObject({
      name: "AbortError",
    });
    expect(native.callsOf("http.fetch")).toEqual([]);
  });
});
