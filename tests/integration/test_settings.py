"""The settings window in the real program: its header from the stored account,
the theme reaching all three windows, Clear History, Ctrl+W, and Sign Out
reaching the Secret Service and the panel at once."""

import os
import tempfile
import time
import unittest

import orvik_harness as h
import x_lib
from target_app import Target, enable_accessibility, summon_key
from test_panel import Panel, Service, approve_in_browser, clear_credential, keyring_credential, store_credential

SETTINGS = "Settings - Orvik AI"
THEME = "return document.documentElement.getAttribute('data-theme');"
HISTORY = [{"prompt": "second", "createdAt": 2}, {"prompt": "first", "createdAt": 1}]


def text(app, selector):
    return app.execute("const e = document.querySelector(arguments[0]); return e ? e.innerText : null;", selector)


def panel_view(app):
    return app.execute("const v = document.querySelector('[data-panel-view]'); return v && v.dataset.panelView;")


class SettingsWindow(unittest.TestCase):
    def setUp(self):
        clear_credential()
        enable_accessibility(True)

    def test_theme_history_close_keys_and_sign_out(self):
        state = os.path.join(tempfile.mkdtemp(prefix="orvik-service-"), "sessions.sqlite")
        with Service(state) as service:
            session = service.call("POST", "/__test/session", {"email": "ada@example.org"})
            store_credential(session["credential"])
            app = h.App()
            app.write_store({"welcomeCompleted": True, "promptHistory": HISTORY,
                             "user": {"email": "ada@example.org", "subscription": {"status": "active"}}})
            with app:
                labels = app.windows_by_label()
                app.switch(labels["main"])
                h.wait_for(lambda: panel_view(app) == "prompt", what="the panel signed in")
                self.assertEqual(app.invoke("open_settings_window"), {"ok": None})
                h.wait_for(lambda: h.x_window_ids(SETTINGS), what="the settings window")

                app.switch(labels["settings"])
                h.wait_for(lambda: "Version 0.1.4" in (text(app, "footer") or ""), what="the start values")
                self.assertEqual(text(app, "[data-badge]"), "Orvik Pro")
                self.assertIn("ada@example.org", text(app, "header"))
                self.assertIn("Not available on this desktop", text(app, "[data-view=settings]"))
                self.assertTrue(app.execute("return document.querySelector('[role=switch]').disabled;"))
                self.assertEqual(text(app, "footer a"), "127.0.0.1:18787")
                app.screenshot("settings-light", SETTINGS)

                # Ctrl+W from the keyboard hides the window; its page stays loaded.
                app.execute("window.__stillLoaded = true;")
                wid = h.x_window_ids(SETTINGS)[0]
                h.run("xdotool", "windowactivate", "--sync", str(wid))
                h.wait_for(lambda: h.x_active_window() == wid, what="the settings window to take the focus")
                h.run("xdotool", "key", "--clearmodifiers", "ctrl+w")
                h.wait_for(lambda: not h.x_window_ids(SETTINGS), what="Ctrl+W to hide the window")
                self.assertTrue(app.execute("return window.__stillLoaded === true;"))
                self.assertEqual(app.invoke("open_settings_window"), {"ok": None})
                h.wait_for(lambda: h.x_window_ids(SETTINGS), what="the settings window again")

                # Dark from the dropdown: every window turns dark without a reload.
                app.click("[data-picker=theme] button")
                app.click("//*[@role='menuitem' and normalize-space()='Dark']", "xpath")
                for label, handle in labels.items():
                    app.switch(handle)
                    h.wait_for(lambda: app.execute(THEME) == "dark", what=f"dark in {label}")
                h.wait_for(lambda: app.read_store().get("themePreference") == "dark", what="the stored theme")
                app.switch(labels["settings"])
                app.screenshot("settings-dark", SETTINGS)

                app.click_button("Clear History")
                h.wait_for(lambda: text(app, "[data-view=settings]").count("Are you sure?") == 1, what="the question")
                self.assertEqual(app.read_store()["promptHistory"], HISTORY)
                app.click_button("Are you sure?")
                h.wait_for(lambda: app.read_store()["promptHistory"] == [], what="the history to be emptied")

                # Sign Out: the credential leaves the keyring, the window hides, the panel
                # shows its sign-in view at the next summon without asking the service.
                asked = {path: len(service.requests(path)) for path in ("/api/me", "/api/presets", "/api/generate")}
                app.click_button("Sign Out")
                h.wait_for(lambda: keyring_credential() == "", what="the credential to leave the Secret Service")
                h.wait_for(lambda: not h.x_window_ids(SETTINGS), what="the settings window to hide")
                self.assertEqual(app.read_store()["user"]["email"], "ada@example.org")

                app.switch(labels["main"])
                app.record_events(["app_focused"])
                target = Target(y=300)
                self.addCleanup(target.close)
                target.activate()
                summon_key()
                h.wait_for(lambda: app.recorded(), what="the summon")
                h.wait_for(lambda: panel_view(app) == "sign-in", what="the sign-in view")
                h.wait_for(lambda: h.x_window_ids("Orvik AI"), what="the panel on screen")
                app.screenshot("panel-signed-out", "Orvik AI")
                self.assertEqual({path: len(service.requests(path)) for path in asked}, asked)


class AccountInSettings(unittest.TestCase):
    def setUp(self):
        clear_credential()
        enable_accessibility(True)

    def test_settings_shows_the_account_of_a_sign_in_made_while_it_is_open(self):
        browser_env, opened = h.recording_browser()
        app = h.App(extra_env=browser_env)
        app.write_store({"welcomeCompleted": True})
        with Service() as service, app:
            labels = app.windows_by_label()
            panel = Panel(app)
            panel.wait_view("sign-in")
            self.assertEqual(app.invoke("open_settings_window"), {"ok": None})
            h.wait_for(lambda: h.x_window_ids(SETTINGS), what="the settings window")
            app.switch(labels["settings"])
            h.wait_for(lambda: "Version 0.1.4" in (text(app, "footer") or ""), what="the start values")
            self.assertEqual(text(app, "[data-badge]"), "Unsubscribed")
            app.switch(labels["main"])

            panel.click_with_the_mouse("button", "Login")
            url = h.wait_for(lambda: os.path.exists(opened) and open(opened).read().strip(), what="the browser")
            approve_in_browser(url)
            panel.wait_view("prompt")
            app.switch(labels["settings"])
            h.wait_for(lambda: text(app, "[data-badge]") == "Orvik Pro", what="the new account's badge")
            h.wait_for(lambda: app.read_store().get("user"), what="the account record in store.json")
            self.assertIn(app.read_store()["user"]["email"], text(app, "header"))
            app.screenshot("settings-after-sign-in", SETTINGS)


def stacking():
    """The client windows from bottom to top, as the window manager stacks them."""
    out = h.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING").stdout
    return [int(w, 16) for w in out.split("#", 1)[1].replace(",", " ").split()] if "#" in out else []


class SettingsBesideThePanel(unittest.TestCase):
    def setUp(self):
        clear_credential()
        enable_accessibility(True)

    def test_settings_comes_to_the_front_the_panel_closes_alone_and_escape_closes_settings(self):
        state = os.path.join(tempfile.mkdtemp(prefix="orvik-service-"), "sessions.sqlite")
        with Service(state) as service:
            session = service.call("POST", "/__test/session", {"email": "ada@example.org"})
            store_credential(session["credential"])
            app = h.App()
            app.write_store({"welcomeCompleted": True})
            target = Target(y=300)
            self.addCleanup(target.close)
            with app:
                labels = app.windows_by_label()
                app.switch(labels["main"])
                h.wait_for(lambda: panel_view(app) == "prompt", what="the panel signed in")
                app.record_events(["window_hidden"])
                target.activate()
                summon_key()
                panel = h.wait_for(lambda: h.x_window_ids("Orvik AI"), what="the panel on screen")[0]

                # As the tray's Settings entry does, with the panel on screen.
                self.assertEqual(app.invoke("open_settings_window"), {"ok": None})
                settings = h.wait_for(lambda: h.x_window_ids(SETTINGS), what="the settings window")[0]
                h.wait_for(lambda: h.x_active_window() == settings, what="the settings window to take the focus")
                h.wait_for(lambda: stacking().index(settings) > stacking().index(panel),
                           what="Settings to stack above the panel")
                app.screenshot("settings-over-the-panel")

                # The panel's own close button hides the panel, and only the panel.
                x, y = h.x_geometry(panel)[:2]
                rect = app.execute("const r = document.querySelector('button[aria-label=\"Close\"]').getBoundingClientRect();"
                                   "return [r.x + r.width / 2, r.y + r.height / 2];")
                h.run("xdotool", "mousemove", "--sync", str(round(x + rect[0])), str(round(y + rect[1])), "click", "1")
                h.wait_for(lambda: app.recorded(), what="the panel to hide")
                time.sleep(1)
                self.assertEqual(h.x_window_ids(SETTINGS), [settings], "closing the panel closed Settings")

                # Escape closes Settings as it closes the panel.
                h.run("xdotool", "windowactivate", "--sync", str(settings))
                h.wait_for(lambda: h.x_active_window() == settings, what="the settings window to take the focus")
                h.run("xdotool", "key", "--clearmodifiers", "Escape")
                h.wait_for(lambda: not h.x_window_ids(SETTINGS), what="Escape to close Settings")


US_K, US_H = 45, 43  # evdev keycodes of the K and H places


class SummonShortcut(unittest.TestCase):
    """The recorder in Settings, with real keys: the new keys summon, the old ones are free
    for other applications, and keys another client holds are refused with the reason."""

    def test_record_a_new_shortcut_and_keys_another_client_holds(self):
        enable_accessibility(True)
        app = h.App()
        app.write_store({"welcomeCompleted": True, "themePreference": "dark"})
        other = x_lib.Display()
        self.addCleanup(other.close)
        with app:
            labels = app.windows_by_label()
            self.assertEqual(app.invoke("open_settings_window"), {"ok": None})
            wid = h.wait_for(lambda: h.x_window_ids(SETTINGS), what="the settings window")[0]
            app.switch(labels["settings"])
            recorder = "[data-shortcut-recorder]"
            h.wait_for(lambda: text(app, recorder) == "Ctrl+J", what="the shortcut in use")

            def record(chord):
                h.run("xdotool", "windowactivate", "--sync", str(wid))
                x, y = h.x_geometry(wid)[:2]
                r = app.execute("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                                "return [r.x + r.width / 2, r.y + r.height / 2];", recorder)
                h.run("xdotool", "mousemove", "--sync", str(round(x + r[0])), str(round(y + r[1])), "click", "1")
                h.wait_for(lambda: text(app, recorder) == "Press the new shortcut\u2026", what="the recorder listening")
                h.run("xdotool", "key", "--clearmodifiers", chord)

            record("ctrl+alt+k")
            h.wait_for(lambda: text(app, recorder) == "Ctrl+Alt+K", what="the new shortcut")
            shortcuts = os.path.join(app.data_dir, "shortcuts.json")
            h.wait_for(lambda: os.path.exists(shortcuts) and "Ctrl+Alt+K" in open(shortcuts).read(),
                       what="the shortcut kept for the next start")
            app.screenshot("settings-shortcut-dark", SETTINGS)
            self.assertEqual(app.invoke("set_theme_preference", {"theme": "light"}), {"ok": None})
            # Ctrl+J is another application's again; the new keys summon.
            self.assertTrue(other.try_grab(x_lib.US_J, x_lib.CONTROL_MASK))
            h.run("xdotool", "key", "--clearmodifiers", "ctrl+alt+k")
            h.wait_for(lambda: h.x_window_ids("Orvik AI"), what="the new shortcut to summon the panel")
            h.run("xdotool", "key", "Escape")
            h.wait_for(lambda: not h.x_window_ids("Orvik AI"), what="the panel to hide")

            # Keys another client holds: the reason shows and the shortcut in use stays.
            self.assertTrue(other.hold_grab(US_H, x_lib.CONTROL_MASK | x_lib.MOD1_MASK))
            record("ctrl+alt+h")
            h.wait_for(lambda: text(app, "[data-shortcut-error]") ==
                       "The shortcut Ctrl+Alt+H is already registered by another application", what="the refusal")
            self.assertEqual(text(app, recorder), "Ctrl+Alt+K")
            self.assertFalse(other.try_grab(US_K, x_lib.CONTROL_MASK | x_lib.MOD1_MASK))
            app.screenshot("settings-shortcut-refused", SETTINGS)

            # Escape while recording gives up and leaves Settings open.
            record("Escape")
            h.wait_for(lambda: text(app, recorder) == "Ctrl+Alt+K", what="the recorder to give up")
            self.assertTrue(h.x_window_ids(SETTINGS))


if __name__ == "__main__":
    unittest.main()
