"""The sign-in credential and a Secret Service that is not there at first
(the keyring still starting at login): a sign-in made later in the same run
lands in the keyring and survives a restart. And one that hangs: the program
goes on answering while the keyring keeps it waiting."""

import os
import signal
import subprocess
import unittest

import orvik_harness as h
from target_app import enable_accessibility
from test_panel import Panel, Service, approve_in_browser, clear_credential, completed_app, keyring_credential

HERE = os.path.dirname(os.path.abspath(__file__))


def secret_service_pid():
    out = h.run("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                "org.freedesktop.secrets").stdout
    return int(out.strip().strip("(),").split()[-1]) if out.startswith("(uint32") else None


def start_keyring():
    """The session's login keyring, unlocked as desktop-session.sh starts it."""
    subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets", "--daemonize"],
                   input="orvik-test\n", text=True, check=True, stdout=subprocess.DEVNULL)
    h.wait_for(lambda: secret_service_pid() is not None, what="the keyring on the bus")


class StandinKeyring(unittest.TestCase):
    # Seconds the stand-in takes to fail each call (0: at once).
    delay = 0

    def setUp(self):
        clear_credential()
        enable_accessibility(True)
        # The session's keyring steps aside for a stand-in that fails every call.
        keyring = secret_service_pid()
        self.assertIsNotNone(keyring, "the session has no Secret Service")
        os.kill(keyring, signal.SIGTERM)
        h.wait_for(lambda: secret_service_pid() is None, what="the keyring to leave the bus")
        self.standin = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "secret_service_standin.py"),
                                         "--delay", str(self.delay)], stdout=subprocess.PIPE, text=True)
        self.assertEqual(self.standin.stdout.readline().strip(), "ready")

    def tearDown(self):
        if self.standin.poll() is None:
            self.standin.terminate()
            self.standin.wait(10)
        if secret_service_pid() is None:
            start_keyring()


class LateKeyring(StandinKeyring):
    def test_a_sign_in_after_a_failed_lookup_survives_a_restart(self):
        browser_env, opened = h.recording_browser()
        app = completed_app(browser_env)
        app.keep_home = True
        state = os.path.join(app.home, "sessions.sqlite")

        with Service(state), app:
            panel = Panel(app)
            panel.wait_view("sign-in")
            # The page's look-up at start met the stand-in and fell back to memory for that access.
            h.wait_for(lambda: "kept in memory for now" in open(app.stderr_path).read(),
                       what="the fallback line on standard error")

            # The keyring comes up; the user signs in.
            self.standin.terminate()
            self.standin.wait(10)
            start_keyring()
            panel.click_with_the_mouse("button", "Login")
            url = h.wait_for(lambda: os.path.exists(opened) and open(opened).read().strip(), what="the browser")
            approve_in_browser(url)
            panel.wait_view("prompt", timeout=15)
            credential = h.wait_for(keyring_credential, what="the credential in the keyring")
            self.assertRegex(credential, r"^\S+; \S+$")

        # The next start is signed in from the keyring.
        with Service(state), h.App(home=app.home, extra_env={"PATH": app.env["PATH"]}) as again:
            Panel(again).wait_view("prompt")
            self.assertEqual(keyring_credential(), credential)


PENDING = """
window.__answers = window.__answers || {};
window.__answers[arguments[0]] = 'pending';
window.orvik.invoke(arguments[1], arguments[2]).then(v => window.__answers[arguments[0]] = {ok: v},
                                                      e => window.__answers[arguments[0]] = {error: String(e)});
"""


class HungKeyring(StandinKeyring):
    delay = 6

    def test_the_program_answers_while_the_keyring_keeps_a_read_waiting(self):
        app = completed_app()
        with app:
            panel = Panel(app)  # every window's bridge answers, though the page's own read is still waiting
            app.execute(PENDING, "read", "store.get", {"key": "AuthCookies"})
            self.assertEqual(app.invoke("window.label"), {"ok": "main"})
            self.assertEqual(app.invoke("store.get", {"key": "welcomeCompleted"}), {"ok": True})
            answer = lambda name: app.execute("return window.__answers[arguments[0]];", name)
            # Both answered while the keyring still held the read.
            self.assertEqual(answer("read"), "pending")
            self.assertEqual(h.wait_for(lambda: answer("read") != "pending" and answer("read"), timeout=40,
                                        what="the credential read"), {"ok": None})
            self.assertIn("kept in memory for now", open(app.stderr_path).read())

            # A sign-in then a read, made together: the read answers what was written.
            app.execute(PENDING, "write", "store.set", {"key": "AuthCookies", "value": "a=1; b=2"})
            app.execute(PENDING, "reread", "store.get", {"key": "AuthCookies"})
            self.assertEqual(panel.app.invoke("window.label"), {"ok": "main"})
            self.assertEqual(answer("reread"), "pending")
            self.assertEqual(h.wait_for(lambda: answer("reread") != "pending" and answer("reread"), timeout=40,
                                        what="the credential read after the write"), {"ok": "a=1; b=2"})
            self.assertEqual(answer("write"), {"ok": None})


if __name__ == "__main__":
    unittest.main()
