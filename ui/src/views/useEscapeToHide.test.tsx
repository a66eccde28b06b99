import { fireEvent, render } from "@testing-library/react";
import type { ComponentType } from "react";
import { afterEach, beforeEach, expect, it } from "vitest";
import { installFakeNative, type FakeNative } from "../test/fakeNative";
import { MainView } from "./MainView";
import { SettingsView } from "./SettingsView";
import { WelcomeView } from "./WelcomeView";

let native: FakeNative;
beforeEach(() => {
  native = installFakeNative({ hide_window: () => null });
});
afterEach(() => native.uninstall());

const hides = () => native.callsOf("hide_window").length;

it.each([
  ["main", MainView, 1],
  ["welcome", WelcomeView, 0],
  ["settings", SettingsView, 0],
] as [string, ComponentType, number][])("Escape in the %s view hides %i time(s)", (_, View, expected) => {
  render(<View />);
  const event = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
  document.body.dispatchEvent(event);
  expect(hides()).toBe(expected);
  expect(event.defaultPrevented).toBe(expected === 1);
});

it("lets other keys and Escapes that an element handled pass", () => {
  const { container } = render(<MainView />);
  const inner = container.querySelector("p")!;
  fireEvent.keyDown(inner, { key: "Enter" });
  inner.addEventListener("keydown", (event) => event.stopPropagation(), { once: true });
  fireEvent.keyDown(inner, { key: "Escape" });
  inner.addEventListener("keydown", (event) => event.preventDefault(), { once: true });
  fireEvent.keyDown(inner, { key: "Escape" });
  expect(hides()).toBe(0);
});

it("stops listening when the panel view goes away", () => {
  const { unmount } = render(<MainView />);
  unmount();
  fireEvent.keyDown(document.body, { key: "Escape" });
  expect(hides()).toBe(0);
});
