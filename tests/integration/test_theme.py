"""The theme in the real views: a preference set from one window reaches every
window at once, and every window starts from the stored preference."""

import unittest

import orvik_harness as h

THEME = "return document.documentElement.getAttribute('data-theme');"


class Theme(unittest.TestCase):
    def test_set_from_one_window_turns_every_window_dark_without_reload(self):
        app = h.App(keep_home=True)
        with app:
            labels = app.windows_by_label()
            for handle in labels.values():
                app.switch(handle)
                h.wait_for(lambda: app.execute("return document.readyState === 'complete';"), what="the page")
                self.assertIsNone(app.execute(THEME))
                app.execute("window.__notReloaded = true;")
            app.switch(labels["settings"])
            self.assertEqual(app.invoke("set_theme_preference", {"theme": "dark"}), {"ok": None})
            for label, handle in labels.items():
                app.switch(handle)
                h.wait_for(lambda: app.execute(THEME) == "dark", what=f"dark in {label}")
                self.assertTrue(app.execute("return window.__notReloaded === true;"), label)
            h.wait_for(lambda: app.read_store().get("themePreference") == "dark", what="the stored preference")

        # A restart: every window starts from the stored preference.
        again = h.App(home=app.home)
        with again:
            for label, handle in again.windows_by_label().items():
                again.switch(handle)
                h.wait_for(lambda: again.execute(THEME) == "dark", what=f"dark after restart in {label}")


if __name__ == "__main__":
    unittest.main()
