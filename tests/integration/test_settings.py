"""The settings window in the real program: its header from the stored account,
the theme reaching all three windows, Clear History, Ctrl+W, and Sign Out
reaching the Secret Service and the panel at once."""

import os
import tempfile
import unittest

import orvik_harness as h
from target_app import Target, enable_accessibility, summon_key
from test_panel import Service, clear_credential, keyring_credential, store_credential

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


if __name__ == "__main__":
    unittest.main()
