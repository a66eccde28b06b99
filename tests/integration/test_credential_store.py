"""The sign-in credential and a Secret Service that is not there at first
(the keyring still starting at login): a sign-in made later in the same run
lands in the keyring and survives a restart."""

import os
import signal
import subprocess
import tempfile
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


class LateKeyring(unittest.TestCase):
    def setUp(self):
        clear_credential()
        enable_accessibility(True)
        # The session's keyring steps aside for a stand-in that fails every call.
        keyring = secret_service_pid()
        self.assertIsNotNone(keyring, "the session has no Secret Service")
        os.kill(keyring, signal.SIGTERM)
        h.wait_for(lambda: secret_service_pid() is None, what="the keyring to leave the bus")
        self.standin = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "secret_service_standin.py")],
                                        stdout=subprocess.PIPE, text=True)
        self.assertEqual(self.standin.stdout.readline().strip(), "ready")

    def tearDown(self):
        if self.standin.poll() is None:
            self.standin.terminate()
            self.standin.wait(10)
        if secret_service_pid() is None:
            start_keyring()

    def test_a_sign_in_after_a_failed_lookup_survives_a_restart(self):
        bin_dir = tempfile.mkdtemp(prefix="orvik-browser-")
        opened = os.path.join(bin_dir, "opened")
        with open(os.path.join(bin_dir, "xdg-open"), "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{opened}"\n')
        os.chmod(os.path.join(bin_dir, "xdg-open"), 0o755)
        app = completed_app({"PATH": bin_dir + os.pathsep + os.environ["PATH"]})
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
            panel.click_text("button", "Login")
            url = h.wait_for(lambda: os.path.exists(opened) and open(opened).read().strip(), what="the browser")
            approve_in_browser(url)
            panel.wait_view("prompt", timeout=15)
            credential = h.wait_for(keyring_credential, what="the credential in the keyring")
            self.assertRegex(credential, r"^\S+; \S+$")

        # The next start is signed in from the keyring.
        with Service(state), h.App(home=app.home, extra_env={"PATH": app.env["PATH"]}) as again:
            Panel(again).wait_view("prompt")
            self.assertEqual(keyring_credential(), credential)


if __name__ == "__main__":
    unittest.main()
