import { act, render, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeNative, type FakeNative } from "./test/fakeNative";
import { Router } from "./Router";

let native: FakeNative | null = null;
afterEach(() => native?.uninstall());

function pageVisibility(state: DocumentVisibilityState) {
  vi.spyOn(document, "visibilityState", "get").mockReturnValue(state);
}

async function routed(label: string) {
  native = installFakeNative({ "window.label": () => label });
  const view = render(<Router />);
  await waitFor(() => expect(native?.callsOf("window.label")).toHaveLength(1));
  // The label's answer reaches the state on a later task.
  await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
  return view;
}

describe("routing a page loaded in a hidden window", () => {
  it.each(["welcome", "settings"])("starts the %s view at the window's first showing, and keeps it", async (label) => {
    pageVisibility("hidden");
    const { container } = await routed(label);
    expect(container.querySelector("[data-view]")).toBeNull();

    pageVisibility("visible");
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    await waitFor(() => expect(container.querySelector(`[data-view="${label}"]`)).not.toBeNull());

    pageVisibility("hidden");
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    expect(container.querySelector(`[data-view="${label}"]`)).not.toBeNull();
  });

  it("starts the panel's view at once, so a summon finds it ready", async () => {
    pageVisibility("hidden");
    const { container } = await routed("main");
    await waitFor(() => expect(container.querySelector('[data-view="main"]')).not.toBeNull());
  });
});
