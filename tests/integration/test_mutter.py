"""The real program on GNOME's compositor (mutter 43, Wayland only): it starts
and says once what GNOME does not allow; `orvik-ai --trigger` shows the panel
as a normal window centred on the monitor, with the keyboard, saying once why
it is not at the text; and Ctrl+J is added to GNOME's own keyboard shortcuts
(in the session's private dconf) only right after the user's key press."""

import os
import subprocess
import sys
import time
import unittest

import orvik_harness as h
from mutter_session import Mutter
from wayland_session import OnWayland, WaylandTarget, panel_box

PLACEMENT = ("GNOME does not let apps place their windows, so the panel opens in the middle of the screen instead of "
             "at your text.")
SHORTCUT = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/orvik-ai/"


def screen():
    """The nested monitor (the X screen) as rows of RGB bytes."""
    path = h.screenshot("mutter-screen", (0, 0, 1920, 1080))
    _, _, rows = h.png_pixels(path)
    return [bytes(v for px in row for v in px[:3]) for row in rows]


def gsettings(*args):
    env = dict(os.environ, GSETTINGS_BACKEND="dconf")
    return subprocess.run(["gsettings"] + list(args), env=env, capture_output=True, text=True, timeout=10).stdout.strip()


class OnMutter(OnWayland):
    @classmethod
    def start_desktop(cls):
        cls.mutter = Mutter().start()
        return cls.mutter

    def app_env(self):
        # The session's dconf (its own HOME): the program reads what dconf's service writes there.
        return dict(self.mutter.env(), XDG_CONFIG_HOME=os.environ["XDG_CONFIG_HOME"])


class ThePanel(OnMutter):
    def test_starts_says_once_what_gnome_does_not_allow_and_the_trigger_shows_the_panel_centred_with_the_keys(self):
        time.sleep(2)
        self.assertTrue(h.program_pids(self.app.driver.pid), "the program is gone" + self.stderr())
        err = self.stderr()
        self.assertNotIn("Fatal", err)
        unavailable = [line for line in err.splitlines() if line.startswith("Unavailable on this desktop:")]
        self.assertEqual(len([u for u in unavailable if "Ctrl+J shortcut" in u]), 1, err)
        self.assertIn("`orvik-ai --trigger`", err)
        self.assertEqual(len([u for u in unavailable if "not possible on GNOME" in u]), 1, err)
        self.assertIn("inserting answers into the app", err)

        target = WaylandTarget(self.mutter.env())
        self.addCleanup(target.close)
        # Once mutter has given it the focus.
        time.sleep(1.5)
        target.command("select 0 5")
        time.sleep(0.5)
        before = screen()
        self.trigger()
        self.wait_events(["app_focused"])
        payload = self.events("app_focused")[0]
        # The app in front as the accessibility tree tells it (mutter tells clients nothing).
        self.assertEqual((payload["pid"], payload["name"], payload["is_input_focused"]),
                         (target.pid, "OrvikWaylandTarget", True), payload)
        print(f"\npayload on GNOME: {payload}", file=sys.stderr)
        # What the panel says once at its first summon (its prompt view shows it; the
        # page's unit test checks the once).
        self.assertEqual(self.app.invoke("desktop.setup", {})["ok"]["placement"], PLACEMENT)
        shots = []

        def settled():
            # The middle of the screen, where a centred panel is, away from the target's title.
            shots.append(panel_box(before, screen(), (360, 300, 1200, 480)))
            return len(shots) > 2 and shots[-1] is not None and shots[-1] == shots[-2] and shots[-1]
        box = h.wait_for(settled, what="the panel on the screen", timeout=40)
        h.screenshot("mutter-panel-centred", (0, 0, 1920, 1080))
        centre = ((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
        self.assertLessEqual(abs(centre[0] - 960), 2, box)
        self.assertLessEqual(abs(centre[1] - 540), 2, box)

        # Typed at once, with no click: the panel has the keyboard.
        self.mutter.keys("type", "--delay", "50", "hello")
        h.wait_for(lambda: self.keys_in_page() == "hello", timeout=5,
                   what="the typed keys in the panel's page")

        # The command line toggles as the key would: the shown panel hides.
        self.trigger()
        self.wait_events(["app_focused", "window_hidden"])


class GnomeShortcut(OnMutter):
    def test_ctrl_j_is_added_to_gnomes_shortcuts_only_right_after_the_users_key_press(self):
        self.assertEqual(gsettings("get", "org.gnome.settings-daemon.plugins.media-keys", "custom-keybindings"),
                         "@as []")
        self.addCleanup(gsettings, "reset", "org.gnome.settings-daemon.plugins.media-keys", "custom-keybindings")
        setup = self.app.invoke("desktop.setup", {})["ok"]
        self.assertEqual((setup["desktop"], setup["canAddShortcut"]), ("gnome", True), setup)
        # A page's script alone writes nothing to the user's desktop settings.
        self.assertEqual(self.app.invoke("desktop.add_summon_shortcut", {}),
                         {"error": "a shortcut is added only right after a click or key press"})

        # The user's key press in the panel, then the page asks.
        self.trigger()
        self.wait_events(["app_focused"])
        time.sleep(1)  # mapped, and given the keyboard
        self.mutter.keys("type", "x")
        h.wait_for(lambda: self.keys_in_page() == "x", what="the key in the panel")
        self.assertEqual(self.app.invoke("desktop.add_summon_shortcut", {}), {"ok": None})

        self.assertEqual(gsettings("get", "org.gnome.settings-daemon.plugins.media-keys", "custom-keybindings"),
                         f"['{SHORTCUT}']")
        schema = f"org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:{SHORTCUT}"
        self.assertEqual(gsettings("get", schema, "name"), "'Orvik AI'")
        self.assertEqual(gsettings("get", schema, "binding"), "'<Control>j'")
        self.assertEqual(gsettings("get", schema, "command"), f"'{h.BINARY} --trigger'")
        # In the session's own dconf database, nowhere else.
        self.assertTrue(os.path.exists(os.path.join(os.environ["XDG_CONFIG_HOME"], "dconf", "user")))
        setup = self.app.invoke("desktop.setup", {})["ok"]
        self.assertEqual((setup["summon"], setup["canAddShortcut"]),
                         ("Ctrl+J is set up through GNOME's keyboard shortcuts", False))


# -- GNOME's shortcut in Settings and in the welcome's permission step, with the user's clicks

MEDIA_KEYS = "org.gnome.settings-daemon.plugins.media-keys"
OFFER = ("GNOME lets no app take Ctrl+J itself: Orvik AI can add it to GNOME's keyboard shortcuts, where it runs "
         "`orvik-ai --trigger`")
SET = "Ctrl+J is set up through GNOME's keyboard shortcuts"


def settings_row(app):
    """The Settings row of GNOME's shortcut: its description and button, as shown."""
    return app.execute("const r = document.querySelector('[data-desktop-shortcut]');"
                       "return r && {text: r.querySelector('.text-xs').textContent,"
                       " buttons: [...r.querySelectorAll('button')].map(b => b.textContent),"
                       " error: r.querySelector('[role=alert]')?.textContent ?? null};")


def ours_listed():
    return gsettings("get", MEDIA_KEYS, "custom-keybindings") == f"['{SHORTCUT}']"


class ClickedOnMutter(OnMutter):
    """Pressed as a user presses: the button has the page's focus and a real key (Space) goes
    through mutter's monitor to the window, so the program sees the user's own input (neither a
    WebDriver click nor a page's script counts as the user's). xdotool's pointer moves after the
    first reach the nested mutter's clients only now and then, so the key stands in for a click."""

    def setUp(self):
        self.assertEqual(gsettings("get", MEDIA_KEYS, "custom-keybindings"), "@as []")
        self.addCleanup(gsettings, "reset", MEDIA_KEYS, "custom-keybindings")
        super().setUp()

    def click(self, text, within):
        """Presses the button with this text with the keyboard."""
        xpath = f"{within}//button[normalize-space()='{text}']"
        h.wait_for(lambda: self.app.execute(
            "const b = document.evaluate(arguments[0], document, null, 9, null).singleNodeValue;"
            "if (b) b.focus(); return !!b && document.hasFocus() && document.activeElement === b;", xpath),
            what=f"the button {text} focused")
        self.mutter.keys("key", "space")


class GnomeShortcutFromSettings(ClickedOnMutter):
    def test_settings_removes_the_shortcut_and_adds_it_again_only_at_the_users_key_presses(self):
        self.app.switch(self.app.windows_by_label()["main"])
        self.assertEqual(self.app.invoke("open_settings_window"), {"ok": None})
        self.app.switch(self.app.windows_by_label()["settings"])
        h.wait_for(lambda: settings_row(self.app), what="the GNOME shortcut row")
        time.sleep(1)  # mapped and drawn
        self.assertEqual(settings_row(self.app), {"text": OFFER, "buttons": ["Add"], "error": None})
        # A page's script alone changes nothing in the user's desktop settings.
        self.assertEqual(self.app.invoke("desktop.remove_summon_shortcut", {}),
                         {"error": "a shortcut is removed only right after a click or key press"})

        self.click("Add", "//*[@data-desktop-shortcut]")
        h.wait_for(lambda: ours_listed() or settings_row(self.app)["error"],
                   what="our shortcut in GNOME's list")
        h.screenshot("mutter-settings-gnome-shortcut", (0, 0, 1920, 1080))
        self.assertEqual(settings_row(self.app)["error"], None)
        h.wait_for(lambda: settings_row(self.app) == {"text": SET, "buttons": ["Remove"], "error": None}, what="the row to say so")
        time.sleep(0.5)
        h.screenshot("mutter-settings-gnome-shortcut", (0, 0, 1920, 1080))

        # Two steps, as every removal in Settings.
        self.click("Remove", "//*[@data-desktop-shortcut]")
        h.wait_for(lambda: settings_row(self.app)["buttons"] == ["Are you sure?"], what="the second step")
        self.assertTrue(ours_listed())
        self.click("Are you sure?", "//*[@data-desktop-shortcut]")
        h.wait_for(lambda: gsettings("get", MEDIA_KEYS, "custom-keybindings") == "@as []",
                   what="our shortcut out of GNOME's list")
        h.wait_for(lambda: settings_row(self.app) == {"text": OFFER, "buttons": ["Add"], "error": None}, what="the row to offer it")
        schema = f"{MEDIA_KEYS}.custom-keybinding:{SHORTCUT}"
        self.assertEqual(gsettings("get", schema, "binding"), "''")

        self.click("Add", "//*[@data-desktop-shortcut]")
        h.wait_for(ours_listed, what="our shortcut back in GNOME's list")
        self.assertEqual(gsettings("get", schema, "binding"), "'<Control>j'")


class GnomeShortcutFromTheWelcome(ClickedOnMutter):
    store = {}  # the welcome shows

    def test_the_welcomes_card_adds_the_shortcut_at_the_users_key_press(self):
        self.app.switch(self.app.windows_by_label()["welcome"])
        step = "const v = document.querySelector('[data-view=welcome]'); return v && v.dataset.step;"
        h.wait_for(lambda: self.app.execute(step) == "1", what="the welcome's first step")
        self.app.click_button("Get Started")
        h.wait_for(lambda: self.app.execute(step) == "2", what="the second step")
        self.app.click_button("Continue")
        h.wait_for(lambda: self.app.execute(step) == "3", what="the permission step")
        card = ("const c = document.querySelector('[data-permission=shortcut]'); return c && "
                "{subtitle: c.querySelector('p').textContent, granted: c.dataset.granted, "
                "buttons: [...c.querySelectorAll('button')].map(b => b.textContent), "
                "overflow: (s => s.scrollHeight - s.clientHeight)"
                "(document.querySelector('[data-view=welcome]').firstElementChild)};")
        h.wait_for(lambda: self.app.execute(card), what="the Keyboard Shortcut card")
        time.sleep(1)  # the cards' states settle
        h.screenshot("mutter-welcome-permission-step", (0, 0, 1920, 1080))
        self.assertEqual(self.app.execute(card), {"subtitle": OFFER, "granted": "false", "buttons": ["Enable"],
                                                  "overflow": 0})
        self.assertEqual(self.app.execute(
            "const c = document.querySelector('[data-permission=screen-recording]');"
            "return [c.querySelector('p').textContent, c.querySelectorAll('button').length];"),
            ["This desktop does not let Orvik AI take a picture of your window", 0])

        self.click("Enable", "//*[@data-permission='shortcut']")
        h.wait_for(ours_listed, what="our shortcut in GNOME's list")
        h.wait_for(lambda: self.app.execute(card)["granted"] == "true", what="the card to turn green")
        self.assertEqual(self.app.execute(card), {"subtitle": SET, "granted": "true", "buttons": [], "overflow": 0})
        h.screenshot("mutter-welcome-shortcut-added", (0, 0, 1920, 1080))


if __name__ == "__main__":
    unittest.main()
