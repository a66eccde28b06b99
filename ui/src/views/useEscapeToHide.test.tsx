import { fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, expect, it } from "vitest";
import { installFakeNative, type FakeNative } from "../test/fakeNative";
import { useEscapeToHide } from "./useEscapeToHide";
import { SettingsView } from "./settings/SettingsView";
import { WelcomeView } from "./welcome/WelcomeView";

let native: FakeNative;
beforeEach(() => {
  native = installFakeNative({ hide_window: () => null });
});
afterEach(() => native.uninstall());

const hides = () => native.callsOf("hide_window").length;

function Panel() {
  useEscapeToHide();
  return <p>panel</p>;
}

it.each([
  ["the panel", Panel, 1],
  ["welcome", WelcomeView, 0],
  ["settings", SettingsView, 0],
] as const)("Escape in %s hides %i time(s)", (_, View, expected) => {
  render(<View />);
  const event = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
  document.body.dispatchEvent(event);
  expect(hides()).toBe(expected);
  expect(event.defaultPrevented).toBe(expected === 1);
});

it("lets other keys and Escapes that an element handled pass", () => {
  const { container } = render(<Panel />);
  const inner = container.querySelector("p")!;
  fireEvent.keyDown(inner, { key: "Enter" });
  inner.addEventListener("keydown", (event) => event.stopPropagation(), { once: true });
  fireEvent.keyDown(inner, { key: "Escape" });
  inner.addEventListener("keydown", (event) => event.preventDefault(), { once: true });
  fireEvent.keyDown(inner, { key: "Escape" });
  expect(hides()).toBe(0);
});

it("stops listening when the panel view goes away", () => {
  const { unmount } = render(<Panel />);
  unmount();
  fireEvent.keyDown(document.body, { key: "Escape" });
  expect(hides()).toBe(0);
});
