import { describe, expect, it } from "vitest";
import { shortcutFromKey, shortcutTextOf } from "./shortcutText";

const press = (code: string, mods: Partial<Record<"ctrlKey" | "altKey" | "shiftKey" | "metaKey", boolean>> = {}) => ({
  code,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  ...mods,
});

describe("a key press as a shortcut", () => {
  it.each([
    [press("KeyK", { ctrlKey: true, altKey: true }), "Ctrl+Alt+K"],
    // By the key's place: a French layout's A key sits at Q's place.
    [press("KeyQ", { ctrlKey: true }), "Ctrl+Q"],
    [press("Digit1", { metaKey: true, shiftKey: true }), "Shift+Super+1"],
    [press("F12"), "F12"],
    [press("Space", { altKey: true }), "Alt+Space"],
    [press("ControlLeft", { ctrlKey: true }), null],
    [press("Enter", { ctrlKey: true }), null],
    [press("F13", { ctrlKey: true }), null],
  ])("%j gives %s", (event, shortcut) => {
    expect(shortcutFromKey(event)).toBe(shortcut);
  });

  it("writes the key cap and the badge", () => {
    expect(shortcutTextOf("Ctrl+Alt+K")).toEqual({ keys: "Ctrl + Alt + K", badge: "Ctrl+Alt+K" });
  });
});
