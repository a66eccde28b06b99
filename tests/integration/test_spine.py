"""The real program under Xvfb + openbox + D-Bus + gnome-keyring: window set,
startup decisions, the summon shortcut's registration, the bridge, events,
the settings store and the credential store."""

import json
import os
import signal
import subprocess
import time
import unittest

import orvik_harness as h

WELCOME = "Welcome to Orvik AI"
SETTINGS = "Settings - Orvik AI"


class WindowSet(unittest.TestCase):
    def test_first_start_shows_only_the_welcome_window_centred_and_focused(self):
        with h.App() as app:
            h.wait_for(lambda: h.x_window_ids(WELCOME), what="the welcome window")
            self.assertEqual(len(app.handles()), 3)
            wid = h.x_window_ids(WELCOME)[0]
            x, y, w, hgt, state = h.x_geometry(wid)
            self.assertEqual((w, hgt, state), (700, 600, "IsViewable"))
            sw, sh = h.screen_size()
            # Centred on the display (the frame adds a few pixels at the top).
            self.assertLessEqual(abs(x - (sw - w) // 2), 2)
            self.assertLessEqual(abs(y - (sh - hgt) // 2), 30)
            h.wait_for(lambda: h.x_active_window() == wid, what="the welcome window to take the focus")
            self.assertEqual(h.x_window_ids(SETTINGS), [])
            self.assertEqual(h.x_window_ids("Orvik AI"), [])

    def test_only_the_boolean_true_completes_onboarding(self):
        for value, welcome_shown in ((True, False), ("true", True)):
            with self.subTest(value=value):
                app = h.App()
                app.write_store({"welcomeCompleted": value})
                with app:
                    labels = app.windows_by_label()
                    self.assertEqual(set(labels), {"main", "welcome", "settings"})
                    app.switch(labels["welcome"])
                    self.assertEqual(app.invoke("window.is_visible"), {"ok": welcome_shown})
                    self.assertEqual(bool(h.x_window_ids(WELCOME)), welcome_shown)
                    self.assertEqual(h.x_window_ids(SETTINGS), [])


class Shortcut(unittest.TestCase):
    def test_refuses_to_start_when_another_client_holds_ctrl_j(self):
        first = h.App()
        # The holder is another client: on a session bus of its own, so the second
        # start does not hand over to it as to a running instance.
        holder = subprocess.Popen(["dbus-run-session", "--", h.BINARY], env=first.env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            h.wait_for(lambda: h.x_window_ids(WELCOME), what="the first instance")
            second = h.App()
            r = subprocess.run([h.BINARY], env=second.env, capture_output=True, text=True, timeout=30)
            self.assertNotEqual(r.returncode, 0)
            self.assertIn("Fatal: the program cannot start: the shortcut Ctrl+J is already registered", r.stderr)
        finally:
            os.killpg(holder.pid, signal.SIGTERM)
            holder.wait(10)


class BridgeAndStore(unittest.TestCase):
    def test_theme_preference_reaches_every_page_and_lands_in_the_store(self):
        with h.App() as app:
            labels = app.windows_by_label()
            for handle in labels.values():
                app.switch(handle)
                app.record_events(["theme_preference_changed"])
            app.switch(labels["settings"])
            self.assertEqual(app.invoke("set_theme_preference", {"theme": "dark"}), {"ok": None})
            for label, handle in labels.items():
                app.switch(handle)
                h.wait_for(lambda: app.recorded(), what=f"the event in {label}")
                self.assertEqual(app.recorded(), [["theme_preference_changed", "dark"]], label)
            h.wait_for(lambda: os.path.exists(app.store_path) and
                       app.read_store().get("themePreference") == "dark", what="store.json")

    def test_bridge_rejects_unknown_commands_and_bad_arguments(self):
        with h.App() as app:
            labels = app.windows_by_label()
            app.switch(labels["main"])
            self.assertEqual(app.invoke("no_such_command"), {"error": "command no_such_command not found"})
            self.assertIn("missing required key theme", app.invoke("set_theme_preference")["error"])
            self.assertIn("expected a boolean", app.invoke("set_content_protection", {"enabled": "yes"})["error"])
            self.assertIn("only http, https and mailto",
                          app.invoke("opener.open_url", {"url": "file:///etc/passwd"})["error"])
            self.assertEqual(app.invoke("app.version"), {"ok": "0.1.4"})

    def test_a_page_script_alone_opens_no_address(self):
        # A script in a page (WebDriver stands in for one) reads the credential and
        # tries to send it out through the browser, with no click or key from the user.
        browser_env, opened = h.recording_browser()
        with h.App(extra_env=browser_env) as app:
            app.switch(app.windows_by_label()["settings"])
            self.assertEqual(app.invoke("store.set", {"key": "AuthCookies", "value": "sid=abcdef123456; csrf=0987654321"}),
                             {"ok": None})
            credential = app.invoke("store.get", {"key": "AuthCookies"})["ok"]
            for url in (f"https://any.example/?{credential}", "https://any.example/help"):
                answer = app.invoke("opener.open_url", {"url": url})
                self.assertIn("only right after a click or key press", answer.get("error", ""), url)
            time.sleep(0.5)
            self.assertFalse(os.path.exists(opened), "nothing reached the browser")

    def test_calls_and_answers_longer_than_a_slice_arrive_whole_and_in_order(self):
        # Three megabytes of text, with pairs of UTF-16 units across every place a slice could end
        # (the shift moves them by one); the read is sent before the write has answered.
        with h.App() as app:
            app.switch(app.windows_by_label()["main"])
            for shift in ("", "x"):
                same = app.execute_async(
                    "const done = arguments[arguments.length - 1];"
                    "const value = arguments[0] + '\\u{1F600}'.repeat(750000) + '\\u00e9nd';"
                    "const written = window.orvik.invoke('store.set', {key: 'long', value});"
                    "Promise.all([written, window.orvik.invoke('store.get', {key: 'long'})])"
                    ".then(([, read]) => done(read === value), e => done(String(e && e.message || e)));",
                    shift)
                self.assertIs(same, True, shift)

    def test_settings_window_close_request_hides_it_and_keeps_its_page(self):
        with h.App() as app:
            labels = app.windows_by_label()
            app.switch(labels["main"])
            self.assertEqual(app.invoke("open_settings_window"), {"ok": None})
            h.wait_for(lambda: h.x_window_ids(SETTINGS), what="the settings window")
            app.switch(labels["settings"])
            app.execute("window.__marker = 42;")
            h.run("wmctrl", "-c", SETTINGS)
            h.wait_for(lambda: not h.x_window_ids(SETTINGS), what="the settings window to hide")
            self.assertEqual(h.x_any_window_ids(SETTINGS) != [], True)
            self.assertEqual(app.execute("return window.__marker;"), 42)
            app.switch(labels["main"])
            self.assertEqual(app.invoke("open_settings_window"), {"ok": None})
            h.wait_for(lambda: h.x_window_ids(SETTINGS), what="the settings window again")

    def test_credential_lands_in_the_keyring_not_in_the_file(self):
        with h.App() as app:
            labels = app.windows_by_label()
            app.switch(labels["main"])
            self.assertEqual(app.invoke("store.set", {"key": "AuthCookies", "value": "sid=abc; csrf=def"}), {"ok": None})
            self.assertEqual(app.invoke("store.set", {"key": "sendScreenshot", "value": False}), {"ok": None})
            self.assertEqual(app.invoke("store.get", {"key": "AuthCookies"}), {"ok": "sid=abc; csrf=def"})
            # The panel may have written store.json already (installedAt); wait for this write.
            h.wait_for(lambda: os.path.exists(app.store_path) and "sendScreenshot" in app.read_store(),
                       what="store.json")
            with open(app.store_path) as f:
                text = f.read()
            self.assertNotIn("sid=abc", text)
            stored = json.loads(text)
            # The panel's page writes keys of its own (installedAt) at its first start.
            self.assertNotIn("AuthCookies", stored)
            self.assertEqual(stored["sendScreenshot"], False)
            found = h.run("secret-tool", "lookup", "application", "ai.orvik.desktop", "key", "AuthCookies").stdout
            self.assertEqual(found, "sid=abc; csrf=def")
            self.assertEqual(app.invoke("store.set", {"key": "AuthCookies", "value": ""}), {"ok": None})
            self.assertEqual(h.run("secret-tool", "lookup", "application", "ai.orvik.desktop", "key", "AuthCookies").stdout, "")


if __name__ == "__main__":
    unittest.main()


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return ""


def descendants(root):
    """Every process below `root`, through the sandbox's own launchers."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                pass
    found, frontier = [], [root]
    while frontier:
        children = [pid for pid, parent in parents.items() if parent in frontier]
        found += children
        frontier = children
    return found


class WebProcessEnds(unittest.TestCase):
    def test_the_pages_are_loaded_again_when_their_web_process_dies(self):
        # Started without the driver, which would end its session (and the program) at the crash.
        home = os.path.join(h.output_dir(), "web-process-ends-home")
        os.makedirs(home, exist_ok=True)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local/share")
        log = open(os.path.join(h.output_dir(), "web-process-ends.log"), "w+")
        self.addCleanup(log.close)
        program = subprocess.Popen([os.environ["ORVIK_BINARY"]], env=env, stdout=log, stderr=log)
        self.addCleanup(h.stop_process, program)
        text = lambda: open(log.name).read()
        h.wait_for(lambda: text().count("page loaded in window") == 3, timeout=30, what="the three pages")
        web = [pid for pid in descendants(program.pid) if "WebKitWebProcess" in command_line(pid)]
        self.assertTrue(web, "a web process")
        for pid in web:
            os.kill(pid, signal.SIGKILL)
        h.wait_for(lambda: text().count("page loaded in window") == 6, timeout=30, what="the pages loaded again")
        for label in ("main", "welcome", "settings"):
            self.assertIn(f"the page of window `{label}` crashed: loading it again", text())
        self.assertIsNone(program.poll(), "the program runs on")
