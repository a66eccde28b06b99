"""A HiDPI session whose scale comes from the desktop's XSETTINGS (as desktops
set it), not from GDK_SCALE: the panel lands where it does at scale 1, in
logical points, whether the anchor comes from the accessibility tree (already
logical) or from the X pointer (physical pixels)."""

import os
import subprocess
import tempfile
import unittest

import orvik_harness as h
import x_lib
from target_app import Target
from test_desktop import Summon, panel_geometry

SCALE = 2


class XSettingsScale(Summon):
    def setUp(self):
        self.assertNotIn("GDK_SCALE", os.environ)
        conf = os.path.join(tempfile.mkdtemp(prefix="orvik-xsettings-"), "xsettingsd.conf")
        with open(conf, "w") as f:
            f.write(f"Gdk/WindowScalingFactor {SCALE}\n")
        self.xsettings = subprocess.Popen(["xsettingsd", "-c", conf], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(self.stop_xsettings)
        display = x_lib.Display()
        try:
            # GDK finds the settings through the owner of this selection.
            h.wait_for(lambda: display.selection_owner("_XSETTINGS_S0"), what="xsettingsd to own the settings")
        finally:
            display.close()
        super().setUp()

    def stop_xsettings(self):
        self.xsettings.terminate()
        self.xsettings.wait(10)

    def settles(self, expect_x, expect_bottom, what):
        """Waits for the panel's client window at the physical place given."""
        def placed():
            g = panel_geometry()
            return g if g and abs(g[0] - expect_x) <= 2 * SCALE and abs(g[1] + g[3] - expect_bottom) <= 2 * SCALE else None
        try:
            return h.wait_for(placed, timeout=5, what=what)
        except AssertionError:
            raise AssertionError(f"{what}: the panel is at {panel_geometry()}") from None

    def test_above_the_selection_as_at_scale_one(self):
        self.target.command("select textview 0 5")
        sel = self.target.rect("selection-rect")  # logical points, as the toolkit lays it out
        self.summon()
        self.settles(SCALE * sel[0], SCALE * (sel[1] - 5), f"the panel 5 points above {sel}")
        # For a person to look at: the panel drawn at scale 2 over the selection.
        # The screenshot tool is a GDK client too: it takes logical points.
        width, height = h.screen_size()
        h.screenshot("hidpi-panel-above-selection", (0, 0, width // SCALE, height // SCALE))

    def test_at_the_pointer_in_an_application_without_accessibility(self):
        with Target(wm_class="OrvikPlain", x=100, y=200, extra_env={"NO_AT_BRIDGE": "1"}) as plain:
            plain.activate()
            x, y, w, hgt, _ = h.x_geometry(plain.xid)
            # Physical pixels, near the window's left edge so that the panel
            # needs no move to stay on the display.
            px, py = x + 40, y + hgt // 2
            h.run("xdotool", "mousemove", "--sync", str(px), str(py))
            self.summon()
            # The pointer anchor is 75 points left of the pointer; the panel 5 points above it.
            self.settles(SCALE * (px / SCALE - 75), SCALE * (py / SCALE - 5), f"the panel above the pointer at {px},{py}")


if __name__ == "__main__":
    unittest.main()
