"""The real program on a headless Sway (Wayland, no X11): it starts and stays
up, Ctrl+J (through a virtual keyboard) over a GTK 3 text view reaches the
page with what is in front, `orvik-ai --trigger` summons as Ctrl+J does, and
a user's own Ctrl+J binding is left alone."""

import json
import os
import signal
import subprocess
import sys
import time
import unittest

import orvik_harness as h
from sway_session import Sway
from target_app import enable_accessibility

HERE = os.path.dirname(os.path.abspath(__file__))
EVENTS = ["app_focused", "window_hidden", "request_accessibility"]
TARGET_ID = "OrvikWaylandTarget"


class WaylandTarget:
    """tests/integration/wayland_target.py, a native Wayland GTK 3 text view."""

    def __init__(self, env):
        self.proc = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "wayland_target.py"), TARGET_ID],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1,
                                     env=dict(os.environ, **env))
        line = self.proc.stdout.readline().split()
        if line[:1] != ["ready"]:
            raise AssertionError(f"the Wayland target did not start: {line}")
        self.pid = int(line[1])

    def command(self, line):
        self.proc.stdin.write(line + "\n")
        reply = self.proc.stdout.readline().strip()
        if not reply.startswith("ok"):
            raise AssertionError(f"{line!r}: {reply}")
        return reply[3:]

    def close(self):
        self.proc.stdin.close()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


class OnSway(unittest.TestCase):
    user_config = None  # Debian's default configuration, as a new user has it
    hide_sway = False  # True: the program does not know the compositor is Sway

    @classmethod
    def setUpClass(cls):
        cls.sway = Sway(cls.user_config).start()

    @classmethod
    def tearDownClass(cls):
        cls.sway.stop()

    def setUp(self):
        enable_accessibility(True)
        env = self.sway.env()
        if self.hide_sway:
            env.update(SWAYSOCK="", XDG_CURRENT_DESKTOP="Elsewhere")
        self.app = h.App(extra_env=env)
        self.app.write_store({"welcomeCompleted": True})
        self.app.start()
        self.addCleanup(self.app.stop)
        self.app.switch(self.app.windows_by_label()["main"])
        self.app.execute("window.__rec = [];"
                         "for (const n of arguments[0]) window.orvik.listen(n, p => window.__rec.push([n, JSON.stringify(p)]));",
                         EVENTS)

    def events(self, name=None):
        rec = [(n, json.loads(p) if p is not None else None) for n, p in self.app.recorded()]
        return [p for n, p in rec if n == name] if name else [n for n, _ in rec]

    def stderr(self):
        with open(self.app.stderr_path, errors="replace") as f:
            return f.read()

    def tree(self):
        return json.loads(self.sway.msg("-t", "get_tree"))

    def focused_view(self):
        def walk(n):
            if n.get("focused") and n.get("pid"):
                return n
            for c in n.get("nodes", []) + n.get("floating_nodes", []):
                if found := walk(c):
                    return found
            return None
        return walk(self.tree())

    def target_in_front(self):
        target = WaylandTarget(self.sway.env())
        self.addCleanup(target.close)
        h.wait_for(lambda: (self.focused_view() or {}).get("pid") == target.pid, what="the target to have the focus")
        return target

    def trigger(self):
        started = time.monotonic()
        r = subprocess.run([h.BINARY, "--trigger"], env=self.app.env, capture_output=True, text=True, timeout=30)
        return r, time.monotonic() - started

    def wait_events(self, expected):
        try:
            h.wait_for(lambda: self.events() == expected, what=f"the events {expected}")
        except AssertionError as e:
            raise AssertionError(f"{e}\nevents the page saw: {self.events()}") from None

    def assert_stays_up(self):
        time.sleep(2)
        self.assertTrue(h.program_pids(self.app.driver.pid), "the program is gone" + self.stderr())
        self.assertNotIn("Fatal", self.stderr())


class DefaultConfiguration(OnSway):
    def test_starts_and_ctrl_j_over_a_text_view_gives_the_page_the_app_in_front(self):
        self.assert_stays_up()
        self.assertNotIn("the Ctrl+J shortcut", self.stderr())
        target = self.target_in_front()
        view = self.focused_view()
        target.command("select 0 5")

        self.sway.key("-M", "ctrl", "j", "-m", "ctrl")
        self.wait_events(["app_focused"])
        payload = self.events("app_focused")[0]
        self.assertEqual(payload["pid"], target.pid)
        self.assertEqual(payload["name"], TARGET_ID)
        self.assertEqual(payload["window_id"], str(view["id"]))
        self.assertEqual(payload["selected_text"], "First")
        self.assertTrue(payload["is_input_focused"])

        # The command line toggles as the key does: the shown panel hides.
        r, _ = self.trigger()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.wait_events(["app_focused", "window_hidden"])

    def test_ctrl_j_goes_back_to_the_apps_when_the_program_quits(self):
        # Quit as a session's end asks it (the driver's own stop kills the program outright).
        pids = h.program_pids(self.app.driver.pid)
        self.assertEqual(len(pids), 1)
        os.kill(pids[0], signal.SIGTERM)
        h.wait_for(lambda: not h.program_pids(self.app.driver.pid), what="the program to quit")
        watch = subprocess.Popen(["timeout", "3", "swaymsg", "-s", self.sway.ipc, "-t", "subscribe", "-m", '["binding"]'],
                                 stdout=subprocess.PIPE, text=True)
        time.sleep(0.5)
        self.sway.key("-M", "ctrl", "j", "-m", "ctrl")
        out, _ = watch.communicate(timeout=10)
        self.assertNotIn("orvik-ai-summon", out)


class UsersOwnCtrlJ(OnSway):
    # A user who bound Ctrl+J to something of theirs.
    user_config = "bindsym Ctrl+j exec touch {runtime}/ctrl-j-ran\n"

    def test_leaves_the_users_binding_says_how_to_bind_the_trigger_and_the_trigger_summons(self):
        self.assert_stays_up()
        self.assertIn("your Sway configuration already binds Ctrl+J", self.stderr())
        self.assertIn("orvik-ai --trigger", self.stderr())
        self.assertEqual(self.stderr().count("the Ctrl+J shortcut"), 1)
        self.target_in_front()

        self.sway.key("-M", "ctrl", "j", "-m", "ctrl")
        h.wait_for(lambda: os.path.exists(os.path.join(self.sway.runtime, "ctrl-j-ran")), what="the user's binding")
        time.sleep(1)
        self.assertEqual(self.events(), [])

        r, took = self.trigger()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.wait_events(["app_focused"])
        self.assertEqual(self.events("app_focused")[0]["name"], TARGET_ID)
        print(f"\n[figure] orvik-ai --trigger on Sway: {took * 1000:.0f} ms to return", file=sys.stderr)


class WaylandWithoutAShortcut(OnSway):
    # A Wayland desktop the program has no shortcut for: it starts all the same and says what to bind.
    hide_sway = True

    def test_starts_says_once_how_to_summon_and_the_trigger_summons(self):
        self.assert_stays_up()
        err = self.stderr()
        self.assertEqual(err.count("Unavailable on this desktop: the Ctrl+J shortcut is not built for Elsewhere yet"), 1, err)
        self.assertIn("bind a key to `orvik-ai --trigger`", err)
        r, _ = self.trigger()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.wait_events(["app_focused"])


if __name__ == "__main__":
    unittest.main()
