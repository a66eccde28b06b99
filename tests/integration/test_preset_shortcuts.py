"""One shortcut per preset, in the real program against the reference service: set in
Settings (the suggested keys, and keys another client holds refused with the reason),
kept in shortcuts.json, and pressed over a selection in a GTK text view: the panel shows
at the selection while the preset runs and the answer replaces the selection."""

import json
import os
import tempfile
import unittest

import orvik_harness as h
import x_lib
from target_app import Target, enable_accessibility
from test_panel import Service, clear_credential, store_credential

SETTINGS = "Settings - Orvik AI"
PRESETS = [{"id": 1, "name": "Shout", "prompt": "Make it loud"},
           {"id": "de", "name": "Translate to German", "prompt": "Translate into German"}]
US_2 = 11  # evdev keycode of the 2 place


def text(app, selector):
    return app.execute("const e = document.querySelector(arguments[0]); return e ? e.innerText : null;", selector)


def click(app, wid, selector):
    """A real click of the pointer on the element."""
    h.run("xdotool", "windowactivate", "--sync", str(wid))
    x, y = h.x_geometry(wid)[:2]
    r = app.execute("const e = document.querySelector(arguments[0]); if (!e) return null;"
                    "e.scrollIntoView({block: 'center'}); const r = e.getBoundingClientRect();"
                    "return [r.x + r.width / 2, r.y + r.height / 2];", selector)
    assert r, f"no {selector}"
    h.run("xdotool", "mousemove", "--sync", str(round(x + r[0])), str(round(y + r[1])), "click", "1")


class PresetShortcut(unittest.TestCase):
    def test_a_preset_shortcut_set_in_settings_replaces_the_selection(self):
        clear_credential()
        enable_accessibility(True)
        folder = tempfile.mkdtemp(prefix="orvik-presets-")
        presets = os.path.join(folder, "presets.json")
        with open(presets, "w") as f:
            json.dump({"presets": PRESETS}, f)
        other = x_lib.Display()
        self.addCleanup(other.close)
        with Service(os.path.join(folder, "sessions.sqlite"), args=["--presets", presets]) as service:
            store_credential(service.call("POST", "/__test/session", {"email": "keys@example.org"})["credential"])
            app = h.App()
            app.write_store({"welcomeCompleted": True, "themePreference": "dark"})
            with app, Target() as target:
                labels = app.windows_by_label()
                self.assertEqual(app.invoke("open_settings_window"), {"ok": None})
                wid = h.wait_for(lambda: h.x_window_ids(SETTINGS), what="the settings window")[0]
                app.switch(labels["settings"])
                shout, german = '[data-preset-shortcut="1"]', '[data-preset-shortcut="de"]'
                h.wait_for(lambda: text(app, shout + " [data-preset-suggestion]") == "Ctrl+Alt+1",
                           what="the suggested keys of the first preset")
                self.assertEqual(text(app, german + " [data-preset-suggestion]"), "Ctrl+Alt+2")

                click(app, wid, shout + " [data-preset-suggestion]")
                h.wait_for(lambda: text(app, shout + " [data-preset-recorder]") == "Ctrl+Alt+1",
                           what="the first preset's shortcut")
                shortcuts = os.path.join(app.data_dir, "shortcuts.json")
                h.wait_for(lambda: os.path.exists(shortcuts) and "presets" in json.load(open(shortcuts)),
                           what="the shortcut kept")
                self.assertEqual(json.load(open(shortcuts))["presets"],
                                 {"1": {"name": "Shout", "shortcut": "Ctrl+Alt+1", "mode": "insert"}})

                # Keys another client holds, and keys of ours, are refused with the reason.
                self.assertTrue(other.hold_grab(US_2, x_lib.CONTROL_MASK | x_lib.MOD1_MASK))
                click(app, wid, german + " [data-preset-recorder]")
                h.wait_for(lambda: text(app, german + " [data-preset-recorder]") == "Press the new shortcut\u2026",
                           what="the recorder listening")
                h.run("xdotool", "key", "--clearmodifiers", "ctrl+alt+2")
                h.wait_for(lambda: text(app, german + " [data-preset-shortcut-error]") ==
                           "The shortcut Ctrl+Alt+2 is already registered by another application", what="the refusal")
                self.assertEqual(app.invoke("shortcut.set_preset", {"id": "de", "name": "Translate to German",
                                                                    "shortcut": "Ctrl+Alt+1", "mode": "insert"}),
                                 {"error": "Ctrl+Alt+1 already runs the preset \u201cShout\u201d"})
                self.assertEqual(app.invoke("shortcut.set_preset", {"id": "de", "name": "Translate to German",
                                                                    "shortcut": "Ctrl+J", "mode": "insert"}),
                                 {"error": "Ctrl+J already opens Orvik AI"})
                app.screenshot("settings-preset-shortcuts-dark", SETTINGS)
                self.assertEqual(app.invoke("set_theme_preference", {"theme": "light"}), {"ok": None})
                # The light theme is the page without a theme attribute.
                h.wait_for(lambda: app.execute("return document.documentElement.getAttribute('data-theme');") is None,
                           what="the light theme")
                app.screenshot("settings-preset-shortcuts-light", SETTINGS)
                self.assertEqual(app.invoke("hide_settings_window"), {"ok": None})

                # Pressed over a selection: captured as Ctrl+J captures, the preset runs at once.
                target.set_text("textview", "make this loud please")
                target.activate()
                target.command("select textview 0 4")
                service.script(responses={"/api/generate": [{"chunks": [{"delay_ms": 1500}, "MAKE"]}]})
                h.run("xdotool", "key", "--clearmodifiers", "ctrl+alt+1")
                panel = h.wait_for(lambda: h.x_window_ids("Orvik AI"), what="the panel showing the progress")[0]
                sel_x, sel_y = target.rect("selection-rect")[:2]
                px, py, _, ph, _ = h.x_geometry(panel)
                self.assertLess(abs(px - sel_x), 40, "the panel at the selection")
                self.assertLess(abs(py + ph - sel_y), 60, "the panel just above the selection")
                app.screenshot("preset-shortcut-running", "Orvik AI")
                h.wait_for(lambda: target.text_of("textview") == "MAKE this loud please", what="the answer in place",
                           timeout=20)
                body = json.loads(service.requests("/api/generate")[-1]["body"])
                self.assertEqual((body["prompt"], body["mode"], body["context"]["selectedText"]),
                                 ("Make it loud", "insert", "make"))
                self.assertFalse(h.x_window_ids("Orvik AI"), "the panel stepped aside for the answer")


if __name__ == "__main__":
    unittest.main()
