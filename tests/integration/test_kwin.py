"""The real program on a headless KWin (KDE Plasma's compositor, Wayland, no
X11): Ctrl+J, registered with kglobalaccel and pressed on a keyboard of the
remote-desktop portal (kglobalaccel's `invokeShortcut` sends nothing in
Plasma 5.27), over a GTK 3 text view reaches the page with the app in
front as KWin's script tells it; the panel, a layer surface, shows 5 points
above the selection (measured in KWin's screenshot); an answer is pasted
through the remote-desktop portal's keyboard with the clipboard's every type
back."""

import os
import sys
import time
import unittest

import orvik_harness as h
from kwin_session import KWin
from wayland_session import OLD_CLIPBOARD, TARGET_ID, OnWayland, WaylandTarget, panel_box


class OnKWin(OnWayland):
    @classmethod
    def start_desktop(cls):
        cls.kwin = KWin().start()
        return cls.kwin

    def target_in_front(self):
        target = WaylandTarget(self.kwin.env())
        self.addCleanup(target.close)
        h.wait_for(lambda: (self.kwin.active_window() or {}).get("pid") == target.pid,
                   what="the target to be KWin's active window")
        return target

    def summon(self):
        self.kwin.key("ctrl+j")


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
        self.trigger()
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
