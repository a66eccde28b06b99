import { act, render, screen } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { createAnalytics } from "../services/analytics";
import { analyticsConfig, errorReports } from "../test/analyticsConfig";
import { installFakeNative, type FakeNative } from "../test/fakeNative";
import { installColorScheme, type ColorScheme } from "../test/matchMedia";
import { startRecordingServer, type RecordingServer } from "../test/recordingServer";
import { useTheme } from "./ThemeContext";
import { ThemeProvider } from "./ThemeProvider";

let server: RecordingServer;
let native: FakeNative;
let scheme: ColorScheme;

beforeAll(async () => {
  server = await startRecordingServer();
  createAnalytics();
});
afterAll(() => server.close());
afterEach(() => {
  native.uninstall();
  document.documentElement.removeAttribute("data-theme");
  server.requests.length = 0;
});

const dataTheme = () => document.documentElement.getAttribute("data-theme");

function Probe() {
  const { preference, resolved, setPreference } = useTheme();
  return (
    <button type="button" onClick={() => void setPreference("dark")}>
      {preference}/{resolved}
    </button>
  );
}

/** Starts a page whose store answers `stored` (or fails with it), with the OS in `dark` mode. */
async function startPage(stored: () => unknown, dark: boolean, handlers = {}) {
  scheme = installColorScheme(dark);
  let read!: () => void;
  const readDone = new Promise<void>((resolve) => (read = resolve));
  native = installFakeNative({
    "app.config": () => analyticsConfig(server),
    "store.get": () => {
      try {
        return stored();
      } finally {
        read();
      }
    },
    "set_theme_preference": () => null,
    ...handlers,
  });
  render(
    <ThemeProvider>
      <Probe />
    </ThemeProvider>,
  );
  await act(() => readDone);
  await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

const shown = () => screen.getByRole("button").textContent;

describe("start of a page", () => {
  it.each([
    [null, false, "system/light", null],
    [null, true, "system/dark", "dark"],
    ["", true, "system/dark", "dark"],
    ["system", false, "system/light", null],
    ["light", true, "light/light", null],
    ["dark", false, "dark/dark", "dark"],
    ["sepia", true, "system/dark", "dark"],
  ])("stored %j with the OS dark=%s gives %s", async (stored, dark, state, attribute) => {
    await startPage(() => stored, dark);
    expect(native.callsOf("store.get")).toEqual([{ key: "themePreference" }]);
    expect(shown()).toBe(state);
    expect(dataTheme()).toBe(attribute);
  });

  it("reports a failed read, applies nothing, and still follows the OS afterwards", async () => {
    await startPage(() => {
      throw new Error("store.json unreadable");
    }, true);
    expect(dataTheme()).toBeNull();
    await vi.waitFor(() =>
      expect(errorReports(server)).toEqual([
        { name: "Error loading theme preference", message: "store.json unreadable" },
      ]),
    );
    act(() => scheme.setDark(false));
    act(() => scheme.setDark(true));
    expect(dataTheme()).toBe("dark");
  });

  it("ignores a stored value read after an event already chose", async () => {
    let answer!: (value: string) => void;
    scheme = installColorScheme(false);
    native = installFakeNative({ "store.get": () => new Promise((resolve) => (answer = resolve)) });
    render(
      <ThemeProvider>
        <Probe />
      </ThemeProvider>,
    );
    await vi.waitFor(() => expect(answer).toBeTypeOf("function"));
    window.__orvik!.dispatch("theme_preference_changed", "dark");
    await act(async () => answer("light"));
    expect(dataTheme()).toBe("dark");
  });
});

describe("following the OS", () => {
  it("switches with the OS while the preference is system", async () => {
    await startPage(() => "system", true);
    expect(dataTheme()).toBe("dark");
    act(() => scheme.setDark(false));
    expect(dataTheme()).toBeNull();
    act(() => scheme.setDark(true));
    expect(dataTheme()).toBe("dark");
  });

  it.each(["light", "dark"])("ignores the OS under %s", async (stored) => {
    await startPage(() => stored, stored === "light");
    const before = dataTheme();
    act(() => scheme.setDark(stored !== "light"));
    expect(dataTheme()).toBe(before);
    expect(shown()).toBe(`${stored}/${stored}`);
  });
});

describe("changes", () => {
  it("takes the event's payload, an empty one as system", async () => {
    await startPage(() => "light", true);
    act(() => window.__orvik!.dispatch("theme_preference_changed", "dark"));
    expect([shown(), dataTheme()]).toEqual(["dark/dark", "dark"]);
    act(() => window.__orvik!.dispatch("theme_preference_changed", ""));
    expect([shown(), dataTheme()]).toEqual(["system/dark", "dark"]);
    act(() => scheme.setDark(false));
    expect([shown(), dataTheme()]).toEqual(["system/light", null]);
  });

  it("applies the setter's choice at once and sends it to the native layer", async () => {
    await startPage(() => "light", false);
    act(() => screen.getByRole("button").click());
    expect(dataTheme()).toBe("dark");
    await vi.waitFor(() => expect(native.callsOf("set_theme_preference")).toEqual([{ theme: "dark" }]));
  });

  it("keeps the new theme and reports when the broadcast fails", async () => {
    await startPage(() => "light", false, {
      set_theme_preference: () => {
        throw new Error("event delivery failed");
      },
    });
    act(() => screen.getByRole("button").click());
    await vi.waitFor(() =>
      expect(errorReports(server)).toEqual([
        { name: "Error broadcasting theme preference", message: "event delivery failed" },
      ]),
    );
    expect([shown(), dataTheme()]).toEqual(["dark/dark", "dark"]);
  });
});

it("gives system, light and a harmless setter outside a provider", async () => {
  scheme = installColorScheme(true);
  native = installFakeNative();
  render(<Probe />);
  expect(shown()).toBe("system/light");
  await act(async () => screen.getByRole("button").click());
  expect([dataTheme(), native.calls]).toEqual([null, []]);
});
