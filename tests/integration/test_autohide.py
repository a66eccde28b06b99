"""The panel's auto-hide while onboarding is pending: the welcome window keeps
the panel up only while the user can see it, not once it is minimised."""

import json
import os
import time
import unittest

import orvik_harness as h
from target_app import Target
from test_desktop import Summon, panel_geometry

WELCOME = "Welcome to Orvik AI"


class OnboardingPending(Summon):
    def prepare_data(self, data_dir):
        with open(os.path.join(data_dir, "store.json"), "w") as f:
            json.dump({"welcomeCompleted": False}, f)

    def summon_then_click(self, third):
        self.target.activate()
        self.target.command("caret entry 0")
        self.summon()
        h.wait_for(lambda: h.x_active_window() != self.target.xid, what="the panel to take the focus")
        x, y, w, hgt, _ = h.x_geometry(third.xid)
        h.run("xdotool", "mousemove", str(x + w // 2), str(y + hgt - 20), "click", "1")
        h.wait_for(lambda: h.x_active_window() == third.xid, what="the third application to take the focus")

    def test_the_panel_hides_on_focus_loss_once_the_welcome_window_is_minimised(self):
        welcome = h.wait_for(lambda: h.x_window_ids(WELCOME), what="the welcome window")[0]
        with Target(wm_class="OrvikThird", x=700, y=500) as third:
            # On screen, the welcome window keeps the panel up.
            self.summon_then_click(third)
            time.sleep(0.5)
            self.assertIsNotNone(panel_geometry())
            self.assertEqual(self.events(), ["app_focused"])
            self.app.invoke("hide_window")

            h.run("xdotool", "windowminimize", "--sync", str(welcome))
            h.wait_for(lambda: h.x_geometry(welcome)[4] != "IsViewable", what="the welcome window to be minimised")
            self.summon_then_click(third)
            h.wait_for(lambda: panel_geometry() is None, what="the panel to hide")
            time.sleep(0.5)
            self.assertEqual(self.events(), ["app_focused", "window_hidden", "app_focused", "window_hidden"])


if __name__ == "__main__":
    unittest.main()
