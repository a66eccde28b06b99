import { fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, expect, it } from "vitest";
import { installFakeNative, type FakeNative } from "../test/fakeNative";
import { useEscapeToHide } from "./useEscapeToHide";
import { SettingsView } from "./settings/SettingsView";
import { WelcomeView } from "./welcome/WelcomeView";

let native: FakeNative;
beforeEach(() => {
  native = installFakeNative({ hide_window: () => null, hide_settings_window: () => null });
});
afterEach(() => native.uninstall());

const hides = () => native.callsOf("hide_window").length;

function Panel() {
  useEscapeToHide();
  return <p>panel</p>;
}

it.each([
  ["the panel", Panel, "hide_window"],
  ["welcome", WelcomeView, null],
  ["settings", SettingsView, "hide_settings_window"],
] as const)("Escape in %s hides it with %s", (_, View, command) => {
  render(<View />);
  const event = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
  document.body.dispatchEvent(event);
  for (const hide of ["hide_window", "hide_settings_window"]) {
    expect(native.callsOf(hide)).toHaveLength(hide === command ? 1 : 0);
  }
  expect(event.defaultPrevented).toBe(command !== null);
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

it("gives Escape to what runs first: a used Escape does not hide, the next one does", () => {
  let running = true;
  function StoppablePanel() {
    useEscapeToHide(() => {
      const stopped = running;
      running = false;
      return stopped;
    });
    return <p>panel</p>;
  }
  render(<StoppablePanel />);
  fireEvent.keyDown(document.body, { key: "Escape" });
  expect(running).toBe(false);
  expect(hides()).toBe(0);
  fireEvent.keyDown(document.body, { key: "Escape" });
  expect(hides()).toBe(1);
});
