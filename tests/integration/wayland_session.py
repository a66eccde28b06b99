"""What the Wayland tiers (Sway, KWin, mutter) share: the real program started
on the test's compositor with the page's events recorded, the GTK 3 text view
that stands in for the user's app, the clipboard read and owned through data
control, and the panel found in a screenshot."""

import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import orvik_harness as h
from target_app import enable_accessibility

HERE = os.path.dirname(os.path.abspath(__file__))
EVENTS = ["app_focused", "window_hidden", "request_accessibility"]
TARGET_ID = "OrvikWaylandTarget"
CLIPBOARD_OWNER = os.path.join(os.environ.get("ORVIK_BUILD_DIR", ""), "tests", "fixtures", "orvik-wl-clipboard-owner")
# A rich application's clipboard: text, markup and an image with NUL bytes.
OLD_CLIPBOARD = {"text/plain;charset=utf-8": "old text \u00e9".encode(), "text/html": b"<b>old</b> text",
                 "image/png": b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00binary"}


def panel_box(before, after, area):
    """(left, top, right, bottom) of what differs clearly between two screenshots (rows of
    RGB bytes) within `area` (x, y, w, h), in rows where at least 300 pixels changed; None
    when none did. A window that loses the focus turns a shade greyer (255 to 252) and its
    selection changes in a few pixels only, so neither counts."""
    x0, y0, aw, ah = area

    def changed(y):
        a, b = before[y], after[y]
        return [x for x in range(x0, x0 + aw) if max(abs(a[3 * x + i] - b[3 * x + i]) for i in range(3)) > 6]
    rows = {y: c for y in range(y0, y0 + ah) if len(c := changed(y)) >= 300}
    if not rows:
        return None
    return min(min(c) for c in rows.values()), min(rows), max(max(c) for c in rows.values()) + 1, max(rows) + 1


class WaylandTarget:
    """tests/integration/wayland_target.py, a native Wayland GTK 3 text view."""

    def __init__(self, env, app_id=TARGET_ID):
        self.proc = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "wayland_target.py"), app_id],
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


class ClipboardOwner:
    """tests/fixtures/wl_clipboard_owner.cpp: the clipboard owned with several types."""

    def __init__(self, env, contents, folder):
        args = []
        for i, (kind, data) in enumerate(contents.items()):
            path = os.path.join(folder, f"clip{i}")
            with open(path, "wb") as f:
                f.write(data)
            args.append(f"{kind}={path}")
        self.proc = subprocess.Popen([CLIPBOARD_OWNER] + args, stdout=subprocess.PIPE, text=True,
                                     env=dict(os.environ, **env))
        if self.proc.stdout.readline().strip() != "ready":
            raise AssertionError("the clipboard owner did not start")

    def close(self):
        self.proc.kill()
        self.proc.wait()


class OnWayland(unittest.TestCase):
    """The real program on a compositor the subclass starts once for its tests
    (`start_desktop`, an object with `env()` and `stop()`), with the page's events
    recorded from its start."""

    store = {"welcomeCompleted": True}  # the store the program starts with

    @classmethod
    def start_desktop(cls):
        raise NotImplementedError

    @classmethod
    def setUpClass(cls):
        cls.desktop = cls.start_desktop()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def app_env(self):
        return self.desktop.env()

    def setUp(self):
        enable_accessibility(True)
        self.app = h.App(extra_env=self.app_env())
        self.app.write_store(self.store)
        self.app.start()
        self.addCleanup(self.app.stop)
        self.app.switch(self.app.windows_by_label()["main"])
        self.app.execute("window.__rec = [];"
                         "for (const n of arguments[0]) window.orvik.listen(n, p => window.__rec.push([n, JSON.stringify(p)]));"
                         "window.__keys = []; document.addEventListener('keydown', e => window.__keys.push(e.key), true);",
                         EVENTS)

    def events(self, name=None):
        rec = [(n, json.loads(p) if p is not None else None) for n, p in self.app.recorded()]
        return [p for n, p in rec if n == name] if name else [n for n, _ in rec]

    def stderr(self):
        with open(self.app.stderr_path, errors="replace") as f:
            return f.read()

    def log(self):
        """The program's own log file, where the toolkit's warnings go."""
        path = os.path.join(self.app.data_dir, "logs", "orvik-ai.log")
        if not os.path.exists(path):
            return ""
        with open(path, errors="replace") as f:
            return f.read()

    def wait_events(self, expected):
        try:
            h.wait_for(lambda: self.events() == expected, what=f"the events {expected}")
        except AssertionError as e:
            raise AssertionError(f"{e}\nevents the page saw: {self.events()}\n{self.stderr()[-2000:]}") from None

    def keys_in_page(self):
        """The keys the panel's page saw pressed since the program started, in order."""
        return "".join(self.app.execute("return window.__keys;"))

    def trigger(self):
        """`orvik-ai --trigger`, as a key bound by the user runs it; its time to return."""
        started = time.monotonic()
        r = subprocess.run([h.BINARY, "--trigger"], env=self.app.env, capture_output=True, text=True, timeout=30)
        took = time.monotonic() - started
        self.assertEqual(r.returncode, 0, r.stderr)
        return took

    def assert_stays_up(self):
        time.sleep(2)
        self.assertTrue(h.program_pids(self.app.driver.pid), "the program is gone" + self.stderr())
        self.assertNotIn("Fatal", self.stderr())

    def clipboard(self, primary=False):
        """Every type on the clipboard (or PRIMARY) with its bytes, read through data control (wl-paste)."""
        env = dict(os.environ, **self.desktop.env())
        which = ["--primary"] if primary else []
        listed = subprocess.run(["wl-paste", "--list-types"] + which, env=env, capture_output=True, text=True,
                                timeout=10)
        if listed.returncode != 0:
            return {}
        return {t: subprocess.run(["wl-paste", "--no-newline", "--type", t] + which, env=env, capture_output=True,
                                  timeout=10).stdout for t in dict.fromkeys(listed.stdout.split())}

    def own_clipboard(self, contents):
        folder = tempfile.mkdtemp(prefix="orvik-clip-")
        self.addCleanup(shutil.rmtree, folder, True)
        owner = ClipboardOwner(self.desktop.env(), contents, folder)
        self.addCleanup(owner.close)
        h.wait_for(lambda: self.clipboard() == contents, what="the clipboard to hold the old contents")
        return owner
