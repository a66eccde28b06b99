import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeNative, type FakeNative } from "../../test/fakeNative";
import { ShortcutCard } from "./ShortcutCard";

let native: FakeNative | null = null;
afterEach(() => native?.uninstall());

describe("the welcome's shortcut card", () => {
  it("shows nothing on X11, where the program takes Ctrl+J itself", async () => {
    native = installFakeNative({ "desktop.setup": () => ({ desktop: "x11", canAddShortcut: false }) });
    const { container } = render(<ShortcutCard />);
    await waitFor(() => expect(native?.callsOf("desktop.setup")).toHaveLength(1));
    expect(container.innerHTML).toBe("");
  });

  it("on GNOME adds Ctrl+J to GNOME's shortcuts at the user's click, then says it is set up", async () => {
    let added = false;
    native = installFakeNative({
      "desktop.setup": () => ({
        desktop: "gnome",
        summon: added ? "Ctrl+J is set up through GNOME's keyboard shortcuts" : "GNOME lets no app take Ctrl+J itself",
        summonReady: added,
        canAddShortcut: !added,
      }),
      "desktop.add_summon_shortcut": () => {
        added = true;
        return null;
      },
    });
    render(<ShortcutCard />);
    await screen.findByText("GNOME lets no app take Ctrl+J itself");
    expect(native.callsOf("desktop.add_summon_shortcut")).toHaveLength(0);
    fireEvent.click(screen.getByRole("button", { name: "Enable" }));
    await screen.findByText("Ctrl+J is set up through GNOME's keyboard shortcuts");
    expect(native.callsOf("desktop.add_summon_shortcut")).toHaveLength(1);
    expect(screen.getByText("Enabled")).toBeTruthy();
  });

  it("says what else this desktop lacks, as the program said it at start, only where something is", async () => {
    const limits = "window screenshots (on Hyprland). Instead, prompts go without a picture of the window.";
    native = installFakeNative({
      "desktop.setup": () => ({ desktop: "other", summon: "Bind a key", canAddShortcut: false, limits }),
    });
    const { container } = render(<ShortcutCard />);
    await screen.findByText(`Unavailable on this desktop: ${limits}`);
    native.uninstall();
    container.remove();

    native = installFakeNative({ "desktop.setup": () => ({ desktop: "sway", summon: "Bound", canAddShortcut: false }) });
    const second = render(<ShortcutCard />);
    await screen.findByText("Bound");
    expect(second.container.querySelector("[data-desktop-limits]")).toBeNull();
  });

  it("says why when the desktop refuses", async () => {
    native = installFakeNative({
      "desktop.setup": () => ({
        desktop: "gnome",
        summon: "GNOME lets no app take Ctrl+J itself",
        summonReady: false,
        canAddShortcut: true,
      }),
      "desktop.add_summon_shortcut": () => {
        throw new Error("GNOME's keyboard shortcut settings are not installed");
      },
    });
    render(<ShortcutCard />);
    fireEvent.click(await screen.findByRole("button", { name: "Enable" }));
    await screen.findByText("GNOME's keyboard shortcut settings are not installed");
  });

  it("where another action holds Ctrl+J says how to bind it by hand, neither enabled nor with a button", async () => {
    const refusal =
      "Ctrl+J is already the shortcut for \u201cWalk\u201d of KWin in KDE's shortcut settings. To summon Orvik AI, add a shortcut";
    native = installFakeNative({
      "desktop.setup": () => ({ desktop: "kde", summon: refusal, summonReady: false, canAddShortcut: false }),
    });
    const { container } = render(<ShortcutCard />);
    await screen.findByText(refusal);
    expect(container.querySelector("[data-permission=shortcut]")?.getAttribute("data-granted")).toBe("false");
    expect(screen.queryByRole("button")).toBeNull();
    expect(screen.queryByText("Enabled")).toBeNull();
  });
});
