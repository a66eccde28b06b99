"""The real program on a headless KWin (KDE Plasma's compositor, Wayland, no
X11): Ctrl+J, registered with kglobalaccel and pressed on a keyboard of the
remote-desktop portal (kglobalaccel's `invokeShortcut` sends nothing in
Plasma 5.27), over a GTK 3 text view reaches the page with the app in
front as KWin's script tells it; the panel, a layer surface, shows 5 points
above the selection (measured in KWin's screenshot); an answer is pasted
through the remote-desktop portal's keyboard with the clipboard's every type
back."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import orvik_harness as h
from kwin_session import KWin
from target_app import enable_accessibility
from test_sway import OLD_CLIPBOARD, TARGET_ID, ClipboardOwner, WaylandTarget

EVENTS = ["app_focused", "window_hidden", "request_accessibility"]


def panel_box(before, after, area):
    """(left, top, right, bottom) of what differs clearly between two screenshots within
    `area` (x, y, w, h), in rows where at least 300 pixels changed; None when none did."""
    x0, y0, aw, ah = area

    def changed(y):
        a, b = before[y], after[y]
        return [x for x in range(x0, x0 + aw) if max(abs(a[3 * x + i] - b[3 * x + i]) for i in range(3)) > 6]
    rows = {y: c for y in range(y0, y0 + ah) if len(c := changed(y)) >= 300}
    if not rows:
        return None
    return min(min(c) for c in rows.values()), min(rows), max(max(c) for c in rows.values()) + 1, max(rows) + 1


class OnKWin(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.kwin = KWin().start()

    @classmethod
    def tearDownClass(cls):
        cls.kwin.stop()

    def setUp(self):
        enable_accessibility(True)
        self.app = h.App(extra_env=self.kwin.env())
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

    def wait_events(self, expected):
        try:
            h.wait_for(lambda: self.events() == expected, what=f"the events {expected}")
        except AssertionError as e:
            raise AssertionError(f"{e}\nevents the page saw: {self.events()}\n{self.stderr()[-2000:]}") from None

    def target_in_front(self):
        target = WaylandTarget(self.kwin.env())
        self.addCleanup(target.close)
        h.wait_for(lambda: (self.kwin.active_window() or {}).get("pid") == target.pid,
                   what="the target to be KWin's active window")
        return target

    def summon(self):
        self.kwin.key("ctrl+j")

    def clipboard(self):
        """Every type on the clipboard with its bytes, read through data control (wl-paste)."""
        env = dict(os.environ, **self.kwin.env())
        listed = subprocess.run(["wl-paste", "--list-types"], env=env, capture_output=True, text=True, timeout=10)
        if listed.returncode != 0:
            return {}
        return {t: subprocess.run(["wl-paste", "--no-newline", "--type", t], env=env, capture_output=True,
                                  timeout=10).stdout for t in dict.fromkeys(listed.stdout.split())}

    def own_clipboard(self, contents):
        folder = tempfile.mkdtemp(prefix="orvik-clip-")
        self.addCleanup(shutil.rmtree, folder, True)
        owner = ClipboardOwner(self.kwin.env(), contents, folder)
        self.addCleanup(owner.close)
        h.wait_for(lambda: self.clipboard() == contents, what="the clipboard to hold the old contents")
        return owner


class SummonAndPlacement(OnKWin):
    def test_ctrl_j_gives_the_page_the_app_in_front_and_the_panel_shows_above_the_selection(self):
        self.assertNotIn("the Ctrl+J shortcut", self.stderr())
        self.assertNotIn("the app in front", self.stderr())
        target = self.target_in_front()
        surface = self.kwin.active_window()["buffer"]
        target.command("select 0 5")
        before = self.kwin.screenshot()[2]

        started = time.monotonic()
        self.summon()
        self.wait_events(["app_focused"])
        took = time.monotonic() - started
        payload = self.events("app_focused")[0]
        self.assertEqual(payload["pid"], target.pid)
        self.assertEqual(payload["name"], TARGET_ID)
        self.assertTrue(payload["window_id"])
        self.assertEqual(payload["selected_text"], "First")
        self.assertTrue(payload["is_input_focused"])
        print(f"\n[figure] Ctrl+J press (portal) to app_focused on KWin: {took * 1000:.0f} ms", file=sys.stderr)

        # The selection on the screen: the window's surface plus its own coordinates.
        x, y, _, _ = (int(v) for v in target.command("rect").split())
        sel_x, sel_y = int(surface["x"]) + x, int(surface["y"]) + y
        area = (int(surface["x"]), int(surface["y"]), int(surface["width"]), int(surface["height"]))
        shots = []

        def settled():
            shots.append(panel_box(before, self.kwin.screenshot()[2], area))
            return len(shots) > 2 and shots[-1] is not None and shots[-1] == shots[-2] and shots[-1]
        box = h.wait_for(settled, what="the panel on the screen", timeout=15)
        self.kwin.save_png(os.path.join(h.output_dir(), "kwin-panel-over-text-view.png"))
        self.assertEqual((box[0], box[3]), (sel_x, sel_y - 5),
                         f"the panel's left edge at the selection's, its bottom 5 points above it: {box}")

        # The command line toggles as the key does: the shown panel hides.
        r = subprocess.run([h.BINARY, "--trigger"], env=self.app.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.wait_events(["app_focused", "window_hidden"])


class Insertion(OnKWin):
    def test_pastes_into_the_text_view_through_the_portal_and_every_clipboard_type_comes_back(self):
        target = self.target_in_front()
        self.own_clipboard(OLD_CLIPBOARD)
        target.command("select 0 5")
        self.summon()
        self.wait_events(["app_focused"])
        started = time.monotonic()
        answer = self.app.invoke("insert_text", {"text": "Hello"})
        took = time.monotonic() - started
        self.assertEqual(answer, {"ok": None}, self.stderr()[-2000:])
        h.wait_for(lambda: target.command("text") == "Hello line of the target\\nSecond line\\n",
                   what="the answer in the text view")
        self.assertEqual(self.clipboard(), OLD_CLIPBOARD)
        print(f"\n[figure] insert_text on KWin: {took * 1000:.0f} ms", file=sys.stderr)


if __name__ == "__main__":
    unittest.main()
