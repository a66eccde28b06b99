import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { onAppFocused, onThemePreferenceChanged, parseAppFocused } from "./program";
import { installBridge } from "./transport";

afterEach(() => {
  delete window.__orvik;
});

describe("app_focused", () => {
  it.each([
    [
      "a full payload",
      { pid: 42, window_id: "99", name: "Notes", selected_text: "hi", is_input_focused: false },
      { pid: 42, windowId: "99", name: "Notes", selectedText: "hi", isInputFocused: false, isPasswordField: false },
    ],
    [
      "a numeric window id and an empty selection",
      { pid: 1, window_id: 7, name: "x", selected_text: "", is_input_focused: true },
      { pid: 1, windowId: "7", name: "x", selectedText: null, isInputFocused: true, isPasswordField: false },
    ],
    [
      "members of the wrong types",
      { pid: "1", window_id: null, name: 3, selected_text: 5, is_input_focused: "no" },
      { pid: 0, windowId: "", name: "", selectedText: null, isInputFocused: true, isPasswordField: false },
    ],
    [
      "a password field",
      { pid: 3, window_id: "8", name: "Login", selected_text: null, is_input_focused: true, is_password_field: true },
      { pid: 3, windowId: "8", name: "Login", selectedText: null, isInputFocused: true, isPasswordField: true },
    ],
    ["no payload at all", null, { pid: 0, windowId: "", name: "", selectedText: null, isInputFocused: true, isPasswordField: false }],
  ])("checks %s once, at the edge", (_, payload, expected) => {
    expect(parseAppFocused(payload)).toEqual(expected);
  });

  it("reaches the handler already checked", () => {
    installBridge();
    const seen: unknown[] = [];
    const stop = onAppFocused((event) => seen.push(event));
    window.__orvik!.dispatch("app_focused", { name: "Notes", window_id: "5" });
    stop();
    window.__orvik!.dispatch("app_focused", { name: "later" });
    expect(seen).toEqual([{ pid: 0, windowId: "5", name: "Notes", selectedText: null, isInputFocused: true, isPasswordField: false }]);
  });

  it("gives the theme text unchanged and anything else as empty", () => {
    installBridge();
    const seen: string[] = [];
    const stop = onThemePreferenceChanged((theme) => seen.push(theme));
    for (const payload of ["dark", "", 5, null]) window.__orvik!.dispatch("theme_preference_changed", payload);
    stop();
    expect(seen).toEqual(["dark", "", "", ""]);
  });
});

describe("the bridge folder is the one place that names commands", () => {
  function sources(folder: string): string[] {
    return readdirSync(folder).flatMap((name) => {
      const path = join(folder, name);
      if (statSync(path).isDirectory()) return name === "bridge" || name === "test" ? [] : sources(path);
      return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
    });
  }

  it("has no view or service calling invoke with a raw name", () => {
    const offenders = sources(join(__dirname, "..")).filter((path) => /\binvoke\s*[<(]/.test(readFileSync(path, "utf8")));
    expect(offenders).toEqual([]);
  });

  it("leaves the namespaced facilities to their own clients", () => {
    const source = readFileSync(join(__dirname, "program.ts"), "utf8");
    const names = [...source.matchAll(/\b(?:invoke(?:<[^>]*>)?|listen)\(\s*"([^"]+)"/g)].map((match) => match[1]);
    expect(names).toContain("hide_window");
    expect(names.filter((name) => name!.includes("."))).toEqual([]);
  });
});
