"""Two displays side by side (Xorg's dummy driver, 1920x1080 each): the panel
comes to the display of the selection, wherever it was shown before."""

import unittest

from target_app import Target
from test_desktop import Summon, panel_geometry, panel_settles_at
import orvik_harness as h


class TwoDisplays(Summon):
    def test_the_panel_shows_on_the_display_that_holds_the_selection(self):
        self.assertEqual(h.screen_size(), (3840, 1080))
        # The target of the set-up sits on the first display; a second one on the second.
        right = Target(wm_class="OrvikRight", x=2400, y=300)
        self.addCleanup(right.close)
        for target, display_left in ((right, 1920), (self.target, 0), (right, 1920)):
            target.activate()
            target.command("select textview 0 5")
            sel = target.rect("selection-rect")
            self.assertTrue(display_left <= sel[0] < display_left + 1920, sel)
            self.summon()
            g = panel_settles_at(sel[0], lambda g: g[1] + g[3] - (sel[1] - 5), f"the panel above {sel}")
            self.assertTrue(display_left <= g[0] and g[0] + g[2] <= display_left + 1920, g)
            if target is right:
                self.app.screenshot("panel-second-display")
            self.invoke("hide_window")
            h.wait_for(lambda: panel_geometry() is None, what="the panel to hide")
            self.app.execute("window.__rec.length = 0;")


if __name__ == "__main__":
    unittest.main()
