"""The tray icon of the real program as a desktop panel sees it: a
StatusNotifierItem found through a StatusNotifierWatcher of our own, its
com.canonical.dbusmenu menu read and clicked over the session bus."""

import os
import subprocess
import tempfile
import time
import unittest

import orvik_harness as h
from target_app import enable_accessibility
from test_panel import SERVICE, Panel, Service, approve_in_browser, clear_credential, keyring_credential
from tray_bus import Watcher

APP_ID = "ai.orvik.desktop"
SEP = ("---", False)


def signed_out(update=("Check for updates", True)):
    return [("Send feedback on Discord", True), SEP, ("Version 0.1.4", False), update, SEP,
            ("Settings", True), ("Login", True), ("Quit", True)]


def signed_in(update=("Check for updates", True)):
    return [("Send feedback on Discord", True), SEP, ("Version 0.1.4", False), update, SEP,
            ("Settings", True), ("Log out", True), ("Quit", True)]


def read(path):
    with open(path) as f:
        return f.read()


def opened_urls(path):
    return read(path).split() if os.path.exists(path) else []


class Direct(h.ChildProcess):
    """The program started directly (not through WebDriver), so its exit status is ours to see."""

    def __init__(self, binary=None, store=None):
        self.home = tempfile.mkdtemp(prefix="orvik-direct-")
        self.env = dict(os.environ, XDG_DATA_HOME=os.path.join(self.home, "data"),
                        XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        XDG_CACHE_HOME=os.path.join(self.home, "cache"))
        if store is not None:
            os.makedirs(os.path.join(self.home, "data", APP_ID))
            with open(os.path.join(self.home, "data", APP_ID, "store.json"), "w") as f:
                f.write(store)
        self.binary = binary or h.BINARY
        self.stderr_path = os.path.join(self.home, "stderr")

    def start(self):
        with open(self.stderr_path, "w") as err:
            self.process = subprocess.Popen([self.binary], env=self.env, stdout=subprocess.DEVNULL, stderr=err)
        return self

    def stderr(self):
        return read(self.stderr_path)

    def autostart_exec(self):
        entry = os.path.join(self.home, "config", "autostart", f"{APP_ID}.desktop")
        lines = read(entry).splitlines() if os.path.exists(entry) else []
        return next((line[len("Exec="):] for line in lines if line.startswith("Exec=")), None)


class TrayMenu(unittest.TestCase):
    def setUp(self):
        clear_credential()
        enable_accessibility(True)

    def test_the_menu_follows_sign_in_log_out_and_the_update_state(self):
        browser_env, opened = h.recording_browser()
        app = h.App(extra_env=browser_env)
        app.write_store({"welcomeCompleted": True})
        with Watcher() as watcher, Service(), app:
            item = watcher.wait_item()
            panel = Panel(app)
            # The account check (no credential here) has ended by the time the item exists.
            self.assertEqual(panel.view(), "sign-in")
            self.assertEqual(item.prop("Title"), "Orvik AI")
            self.assertEqual(item.prop("IconName"), f"{APP_ID}-symbolic")
            theme = item.prop("IconThemePath")
            self.assertTrue(os.path.exists(os.path.join(theme, "hicolor", "symbolic", "apps", f"{APP_ID}-symbolic.svg")),
                            theme)
            h.wait_for(lambda: item.menu() == signed_out(), what="the signed-out menu")
            self.assertNotIn("shortcut", repr(item.raw_layout()))

            # Login from the tray starts the browser sign-in; the approved key signs the panel in.
            item.click("Login")
            url = h.wait_for(lambda: opened_urls(opened) and opened_urls(opened)[-1], what="the browser")
            self.assertTrue(url.startswith(f"{SERVICE}/obtain-login-token?key="), url)
            approve_in_browser(url)
            h.wait_for(lambda: item.menu() == signed_in(), timeout=15, what="the signed-in menu")
            panel.wait_view("prompt")

            item.click("Settings")
            h.wait_for(lambda: h.x_window_ids("Settings - Orvik AI"), what="the settings window to show")

            item.click("Send feedback on Discord")
            h.wait_for(lambda: f"{SERVICE}/discord" in opened_urls(opened), what="the Discord page")

            item.click("Log out")
            h.wait_for(lambda: item.menu() == signed_out(), what="the signed-out menu after Log out")
            panel.wait_view("sign-in")
            h.wait_for(lambda: keyring_credential() == "", what="the credential to be cleared")

            # The update entry follows the page's update state; the icon turns colour for the restart.
            for state, entry in [("checking", ("Checking for updates\u2026", False)),
                                 ("downloading", ("Downloading update\u2026", False)),
                                 ("restart", ("Restart to update", True))]:
                app.execute("window.__orvikTest.setUpdateState(arguments[0]);", state)
                h.wait_for(lambda: item.menu() == signed_out(entry), what=f"the {state} entry")
                self.assertEqual(item.prop("IconName"), APP_ID if state == "restart" else f"{APP_ID}-symbolic")
            h.wait_for(lambda: item.prop("IconName") == APP_ID, what="the colour icon")

    def test_a_failed_check_for_updates_says_so_and_offers_to_try_again(self):
        app = h.App()
        app.write_store({"welcomeCompleted": True})
        # No service: the release feed answers nowhere. The check at start fails silently.
        with Watcher() as watcher, app:
            item = watcher.wait_item()
            h.wait_for(lambda: ("Check for updates", True) in item.menu(), what="the update entry")
            time.sleep(1)
            self.assertEqual(h.x_window_ids("Update check failed"), [], "a check nobody asked for spoke up")

            item.click("Check for updates")
            first = h.wait_for(lambda: h.x_window_ids("Update check failed"), what="the failure dialog")[0]
            app.screenshot("tray-update-check-failed", "Update check failed")
            self.assertEqual(item.menu()[3], ("Check for updates", True))
            # Try again (the right-hand button) checks once more and fails the same way.
            x, y, w, hgt = h.x_geometry(first)[:4]
            h.run("xdotool", "mousemove", "--sync", str(x + w * 3 // 4), str(y + hgt - 15), "click", "1")
            h.wait_for(lambda: h.x_window_ids("Update check failed") not in ([], [first]), what="the second dialog")
            # Escape (Close) ends it.
            second = h.x_window_ids("Update check failed")[0]
            h.run("xdotool", "windowactivate", "--sync", str(second))
            h.run("xdotool", "key", "--clearmodifiers", "Escape")
            h.wait_for(lambda: not h.x_window_ids("Update check failed"), what="the dialog to close")
            time.sleep(1)
            self.assertEqual(h.x_window_ids("Update check failed"), [])

    def test_quit_ends_the_program_with_status_0(self):
        with Watcher() as watcher, Direct(store='{"welcomeCompleted": true}') as run:
            item = watcher.wait_item()
            h.wait_for(lambda: ("Quit", True) in item.menu(), what="the menu")
            # Launch at login names the binary that is running.
            self.assertEqual(run.autostart_exec(), f'"{os.path.realpath(h.BINARY)}"')
            clicked = time.monotonic()
            item.click("Quit")
            status = run.process.wait(5)
            self.assertLess(time.monotonic() - clicked, 2.0)
            self.assertEqual(status, 0, run.stderr())

    def test_without_a_watcher_the_program_runs_and_says_so_once(self):
        with Direct() as run:
            h.wait_for(lambda: "Tray icon not shown" in run.stderr(), timeout=20, what="the tray's stderr line")
            # Onboarding is pending: the welcome window shows as usual.
            h.wait_for(lambda: h.x_window_ids("Welcome to Orvik AI"), what="the welcome window")
            time.sleep(1)
            self.assertIsNone(run.process.poll())
            lines = [line for line in run.stderr().splitlines() if "Tray" in line or "tray" in line]
            self.assertEqual(lines, ["Tray icon not shown: no StatusNotifierWatcher on the session bus"])


if __name__ == "__main__":
    unittest.main()
