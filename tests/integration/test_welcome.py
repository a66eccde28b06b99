"""The welcome flow in the real program: a first start shows it, the steps are
walked with real clicks, the step-3 cards turn green when the accessibility bus
is switched on and when the user consents to window capture, and Finish ends
onboarding for good."""

import json
import os
import re
import tempfile
import time
import unittest

import orvik_harness as h
from target_app import enable_accessibility

WELCOME = "Welcome to Orvik AI"
CONSENT = "Allow Orvik AI to capture the active window?"


def step(app):
    return app.execute("const v = document.querySelector('[data-view=welcome]'); return v && v.dataset.step;")


def granted(app, card):
    return app.execute("return document.querySelector(arguments[0]).dataset.granted;", f"[data-permission={card}]")


def answer_native_dialog(title, keys, shot=None):
    """Presses `keys` (XTest) in our native dialog with this title once it is mapped and focused."""
    title = re.sub(r"([.?*+()\[\]{}|^$\\])", r"\\\1", title)
    wid = h.wait_for(lambda: (h.x_window_ids(title) or [None])[0], what=f"the dialog {title!r}")
    h.run("xdotool", "windowactivate", "--sync", str(wid))
    h.wait_for(lambda: h.x_active_window() == wid, what="the dialog to take the focus")
    if shot:
        h.screenshot(shot, (0, 0) + h.screen_size())
    h.run("xdotool", "key", "--clearmodifiers", keys)
    h.wait_for(lambda: not h.x_window_ids(title), what=f"the dialog {title!r} to close")


class Onboarding(unittest.TestCase):
    def test_walks_the_steps_grants_both_permissions_and_finishes_for_good(self):
        # The desktop's accessibility switch starts off: the card is not green.
        enable_accessibility(False)
        self.addCleanup(enable_accessibility, True)
        app = h.App(keep_home=True)
        with app:
            h.wait_for(lambda: h.x_window_ids(WELCOME), what="the welcome window")
            app.switch(app.windows_by_label()["welcome"])
            h.wait_for(lambda: step(app) == "1", what="step 1")
            self.assertEqual(app.execute("return document.querySelector('h1').textContent;"), "Welcome to Orvik AI!")
            # The stylesheet is in force: the heading has its large type, sized to the 700 px window.
            self.assertEqual(app.execute("return getComputedStyle(document.querySelector('h1')).fontSize;"), "52.5px")
            app.screenshot("welcome-1", WELCOME)

            app.click_button("Get Started")
            h.wait_for(lambda: step(app) == "2", what="step 2")
            self.assertEqual(app.execute("return document.querySelector('kbd').textContent;"), "Ctrl + J")
            app.screenshot("welcome-2", WELCOME)
            app.click_button("Continue")
            h.wait_for(lambda: step(app) == "3", what="step 3")
            h.wait_for(lambda: granted(app, "accessibility") == "false", what="the accessibility card")
            self.assertEqual(granted(app, "screen-recording"), "false")
            self.assertTrue(app.execute("return [...document.querySelectorAll('footer button')]"
                                        ".find(b => b.textContent.trim() === 'Continue').disabled;"))
            app.screenshot("welcome-3-missing", WELCOME)

            # Enable switches the desktop's accessibility on; the next poll (2 s) sees it.
            app.click_button("Enable", within="//*[@data-permission='accessibility']")
            h.wait_for(lambda: granted(app, "accessibility") == "true", timeout=5, what="the card to turn green")
            # Screen recording: our own consent question, answered Yes from the keyboard.
            app.click_button("Enable", within="//*[@data-permission='screen-recording']")
            answer_native_dialog(CONSENT, "alt+y", shot="welcome-consent-dialog")
            h.wait_for(lambda: granted(app, "screen-recording") == "true", timeout=5, what="the second card to turn green")
            self.assertEqual(app.invoke("check_screen_recording_permissions"), {"ok": True})
            app.screenshot("welcome-3-granted", WELCOME)

            app.click_button("Continue")
            h.wait_for(lambda: step(app) == "4", what="step 4")
            app.screenshot("welcome-4", WELCOME)
            app.click_button("Start Using Orvik AI")
            h.wait_for(lambda: not h.x_any_window_ids(WELCOME), what="the welcome window to close")
            h.wait_for(lambda: os.path.exists(app.store_path) and app.read_store().get("welcomeCompleted") is True,
                       what="welcomeCompleted in store.json")
            self.assertEqual(len(app.handles()), 2)
            # Back to a window that still exists before the session ends.
            app.switch(app.handles()[0])

        again = h.App(home=app.home)
        with again:
            labels = again.windows_by_label()
            self.assertEqual(set(labels), {"main", "welcome", "settings"})
            again.switch(labels["welcome"])
            self.assertEqual(again.invoke("window.is_visible"), {"ok": False})
            self.assertEqual(h.x_window_ids(WELCOME), [])
            self.assertTrue(again.read_store()["welcomeCompleted"])


if __name__ == "__main__":
    unittest.main()


class AccessibilitySwitch(unittest.TestCase):
    def test_the_check_follows_the_desktop_switch_while_the_program_runs(self):
        self.addCleanup(enable_accessibility, True)
        enable_accessibility(True)
        with h.App() as app:
            app.switch(app.windows_by_label()["main"])
            for on in (False, True, False):
                enable_accessibility(on)
                h.wait_for(lambda: app.invoke("check_accessibility_permissions") == {"ok": on}, timeout=5,
                           what=f"the check to answer {on}")


class PanelScreenshotConsent(unittest.TestCase):
    """Screenshots switched on in the panel without consent: its warning, then our
    own consent question; capture stays off until switched on again, and a
    screenshot then travels with the request."""

    def test_consent_through_the_panel_then_a_screenshot_travels_with_a_request(self):
        from target_app import Target, summon_key
        from test_panel import Panel, Service, clear_credential, store_credential

        clear_credential()
        enable_accessibility(True)
        toggle = "button[aria-label$='screenshot capture']"
        with Service() as service:
            session = service.call("POST", "/__test/session", {"email": "ada@example.org"})
            store_credential(session["credential"])
            app = h.App()
            app.write_store({"welcomeCompleted": True, "sendScreenshot": False})
            with app:
                panel = Panel(app)
                panel.wait_view("prompt")
                self.assertEqual(app.invoke("check_screen_recording_permissions"), {"ok": False})
                target = Target(y=300)
                self.addCleanup(target.close)
                target.activate()
                app.record_events(["app_focused", "window_hidden"])

                def summon():
                    count = len([e for e in app.recorded() if e[0] == "app_focused"])
                    summon_key()
                    h.wait_for(lambda: len([e for e in app.recorded() if e[0] == "app_focused"]) > count,
                               what="the summon")
                    h.wait_for(lambda: h.x_window_ids("Orvik AI"), what="the panel on screen")

                def pressed():
                    return app.execute("return document.querySelector(arguments[0]).getAttribute('aria-pressed');",
                                       toggle)

                summon()
                app.click(toggle)
                answer_native_dialog("Screen recording permission required", "Return", shot="panel-warning-dialog")
                answer_native_dialog(CONSENT, "alt+y")
                h.wait_for(lambda: app.invoke("check_screen_recording_permissions") == {"ok": True},
                           what="the consent to be recorded")
                self.assertEqual(pressed(), "false")
                self.assertFalse(app.read_store().get("sendScreenshot"))

                # The dialogs are the panel's own: it stayed on screen behind them.
                self.assertNotIn("window_hidden", [name for name, _ in app.recorded()])
                self.assertTrue(h.x_window_ids("Orvik AI"))
                app.click(toggle)
                h.wait_for(lambda: pressed() == "true", what="capture on")
                h.wait_for(lambda: app.read_store().get("sendScreenshot") is True, what="sendScreenshot stored")

                service.script(responses={"/api/generate": [{"chunks": ["Seen."]}]})
                panel.send("What is on my screen?")
                h.wait_for(lambda: service.requests("/api/generate"), what="the generate request")
                body = json.loads(service.requests("/api/generate")[0]["body"])
                self.assertTrue(body["context"]["screenshot"].startswith("iVBORw0KGgo"))


class EnableOpensTheDesktopsOwnSettings(unittest.TestCase):
    def test_only_gnome_and_kde_get_their_settings_opened_elsewhere_the_switch_is_all(self):
        # Stand-ins for the desktops' settings programs record how they were started.
        bin_dir = tempfile.mkdtemp(prefix="orvik-settings-")
        started = os.path.join(bin_dir, "started")
        for program in ("gnome-control-center", "systemsettings", "xfce4-accessibility-settings"):
            path = os.path.join(bin_dir, program)
            with open(path, "w") as f:
                f.write(f'#!/bin/sh\necho "{program} $*" >> "{started}"\n')
            os.chmod(path, 0o755)
        self.addCleanup(enable_accessibility, True)
        for desktop, expected in [("XFCE", None), ("GNOME", "gnome-control-center universal-access")]:
            with self.subTest(desktop=desktop):
                if os.path.exists(started):
                    os.remove(started)
                enable_accessibility(False)
                env = {"PATH": bin_dir + os.pathsep + os.environ["PATH"], "XDG_CURRENT_DESKTOP": desktop}
                with h.App(extra_env=env) as app:
                    h.wait_for(lambda: h.x_window_ids(WELCOME), what="the welcome window")
                    app.switch(app.windows_by_label()["welcome"])
                    app.click_button("Get Started")
                    app.click_button("Continue")
                    h.wait_for(lambda: step(app) == "3", what="step 3")
                    app.click_button("Enable", within="//*[@data-permission='accessibility']")
                    h.wait_for(lambda: granted(app, "accessibility") == "true", timeout=5, what="the card to turn green")
                    if expected:
                        h.wait_for(lambda: os.path.exists(started), what="the settings program")
                    else:
                        time.sleep(1)
                    lines = open(started).read().splitlines() if os.path.exists(started) else []
                    self.assertEqual(lines, [expected] if expected else [])
                    with open(app.stderr_path) as f:
                        said = "nothing else is needed" in f.read()
                    self.assertEqual(said, expected is None)

