import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeNative, type FakeNative } from "../../test/fakeNative";
import { DesktopShortcutSetting } from "./DesktopShortcutSetting";

let native: FakeNative | null = null;
afterEach(() => native?.uninstall());

const SET = "Ctrl+J is set up through GNOME's keyboard shortcuts";
const OFFER = "GNOME lets no app take Ctrl+J itself: Orvik AI can add it to GNOME's keyboard shortcuts";

function gnome(present: { value: boolean }) {
  return () => ({
    desktop: "gnome",
    summon: present.value ? SET : OFFER,
    summonReady: present.value,
    canAddShortcut: !present.value,
    canRemoveShortcut: present.value,
  });
}

describe("the settings row of GNOME's shortcut", () => {
  it("is absent where the desktop has no shortcut settings of its own to write", async () => {
    native = installFakeNative({
      "desktop.setup": () => ({ desktop: "kde", summon: "Ctrl+J is set up", summonReady: true, canAddShortcut: false }),
    });
    const { container } = render(<DesktopShortcutSetting />);
    await waitFor(() => expect(native?.callsOf("desktop.setup")).toHaveLength(1));
    expect(container.innerHTML).toBe("");
  });

  it("removes the shortcut on the second click of two, then adds it back with one", async () => {
    const present = { value: true };
    native = installFakeNative({
      "desktop.setup": gnome(present),
      "desktop.remove_summon_shortcut": () => {
        present.value = false;
        return null;
      },
      "desktop.add_summon_shortcut": () => {
        present.value = true;
        return null;
      },
    });
    render(<DesktopShortcutSetting />);
    await screen.findByText(SET);
    fireEvent.click(screen.getByRole("button", { name: "Remove" }));
    expect(native.callsOf("desktop.remove_summon_shortcut")).toHaveLength(0);
    fireEvent.click(screen.getByRole("button", { name: "Are you sure?" }));
    await screen.findByText(OFFER);
    expect(native.callsOf("desktop.remove_summon_shortcut")).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "Add" }));
    await screen.findByText(SET);
    expect(native.callsOf("desktop.add_summon_shortcut")).toHaveLength(1);
  });

  it("says why when the program refuses (no click just before)", async () => {
    native = installFakeNative({
      "desktop.setup": gnome({ value: false }),
      "desktop.add_summon_shortcut": () => {
        throw new Error("a shortcut is added only right after a click or key press");
      },
    });
    render(<DesktopShortcutSetting />);
    fireEvent.click(await screen.findByRole("button", { name: "Add" }));
    expect((await screen.findByRole("alert")).textContent).toBe(
      "A shortcut is added only right after a click or key press",
    );
  });
});
