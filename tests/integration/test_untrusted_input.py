"""Bytes from outside the program (the store file, page scripts, other
applications' windows, the service) must neither end it nor reach what they
must not: each case is an attack that once worked against the real program."""

import glob
import os
import unittest

import orvik_harness as h

WELCOME = "Welcome to Orvik AI"


class DamagedStore(unittest.TestCase):
    def test_a_store_nested_too_deep_is_moved_aside_and_the_program_starts(self):
        app = h.App()
        deep = '{"x":' + "[" * 100000 + "]" * 100000 + "}"
        app.write_store(deep)
        with app:
            labels = app.windows_by_label()
            self.assertEqual(set(labels), {"main", "welcome", "settings"})
            aside = glob.glob(app.store_path + ".corrupt-*")
            self.assertEqual(len(aside), 1)
            with open(aside[0]) as f:
                self.assertEqual(f.read(), deep)
            # Nothing was loaded, so this is a first start; the first save then works.
            h.wait_for(lambda: h.x_window_ids(WELCOME), what="the welcome window")
            app.switch(labels["settings"])
            self.assertEqual(app.invoke("store.set", {"key": "themePreference", "value": "dark"}), {"ok": None})
            h.wait_for(lambda: os.path.exists(app.store_path) and
                       app.read_store().get("themePreference") == "dark", what="the first save")
            # A message nested as deep is refused by the bridge rather than stored.
            refused = app.execute_async(
                "const done = arguments[arguments.length - 1];"
                "let v = 1; for (let i = 0; i < 5000; i++) v = [v];"
                "window.webkit.messageHandlers.orvik.postMessage({cmd: 'store.set', args: {key: 'deep', value: v}})"
                ".then(() => done('accepted'), e => done(String(e && e.message || e)));")
            self.assertIn("invalid bridge message", refused)


if __name__ == "__main__":
    unittest.main()
