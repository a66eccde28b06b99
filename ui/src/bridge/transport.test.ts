import { afterEach, describe, expect, it, vi } from "vitest";
import { installRelay, type PostMessage } from "../test/relay";
import { installBridge, invoke, listen } from "./transport";

let removeRelay: (() => void) | null = null;

afterEach(() => {
  removeRelay?.();
  removeRelay = null;
});

function answerWith(postMessage: PostMessage) {
  const post = vi.fn(postMessage);
  removeRelay = installRelay(post);
  return post;
}

describe("invoke", () => {
  it("posts {cmd, args} and answers the command's value", async () => {
    const post = answerWith(() => Promise.resolve({ platform: "linux" }));
    await expect(invoke("os.info")).resolves.toEqual({ platform: "linux" });
    await invoke("store.get", { key: "user" });
    expect(vi.mocked(post).mock.calls).toEqual([
      [{ cmd: "os.info", args: {} }],
      [{ cmd: "store.get", args: { key: "user" } }],
    ]);
  });

  it.each([
    ["a string", "command nope not found"],
    ["an Error", new Error("command nope not found")],
    ["an object with a message", { message: "command nope not found" }],
  ])("turns a rejection with %s into an Error carrying the text", async (_, reason) => {
    answerWith(() => Promise.reject(reason));
    const error = await invoke("nope").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe("command nope not found");
  });

  it("matches answers to calls when they come back out of order", async () => {
    const waiting: Array<() => void> = [];
    answerWith(({ cmd }) => new Promise((resolve) => waiting.push(() => resolve(`answer to ${cmd}`))));
    const first = invoke("a");
    const second = invoke("b");
    for (const answer of [...waiting].reverse()) answer();
    await expect(Promise.all([first, second])).resolves.toEqual(["answer to a", "answer to b"]);
  });

  it("rejects when the page runs without the native bridge", async () => {
    await expect(invoke("hide_window")).rejects.toThrow("native bridge unavailable");
  });
});

describe("events", () => {
  it("delivers to every handler until it is removed, past a failing one", () => {
    installBridge();
    const seen: unknown[] = [];
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const stopFailing = listen("window_hidden", () => {
      throw new Error("view bug");
    });
    const stop = listen("window_hidden", (payload) => seen.push(payload));
    listen("app_focused", () => seen.push("wrong event"));

    window.__orvik!.dispatch("window_hidden", null);
    stop();
    window.__orvik!.dispatch("window_hidden", "after");
    stopFailing();

    expect(seen).toEqual([null]);
    expect(console.error).toHaveBeenCalledTimes(2);
  });

  it("exposes invoke and listen as window.orvik", () => {
    installBridge();
    expect(window.orvik).toEqual({ invoke, listen });
  });
});
