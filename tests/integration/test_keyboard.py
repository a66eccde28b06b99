"""The summon key is the key at J's place on a US keyboard, whatever layout
or group is active, at start and after the keyboard mapping changes."""

import os
import subprocess
import sys
import time
import unittest

import orvik_harness as h
import x_lib
from test_desktop import Summon


def keyboard(*argv):
    subprocess.run(argv, check=True, capture_output=True, timeout=20)


def move_us_j_to(keycode):
    """The us layout with the J place at another keycode (a keyboard whose
    keycodes differ), loaded as a new keymap."""
    keymap = h.run("setxkbmap", "-layout", "us", "-print").stdout
    keycodes = 'include "evdev+aliases(qwerty)"'
    assert keycodes in keymap, keymap
    keymap = keymap.replace(keycodes, f'{keycodes} <AC07> = {keycode}; <AC08> = {x_lib.US_J};', 1)
    subprocess.run(["xkbcomp", "-w", "0", "-", os.environ["DISPLAY"]], input=keymap, text=True, check=True,
                   capture_output=True, timeout=20)


class KeyboardTest(Summon):
    def setUp(self):
        self.keys = x_lib.Display()
        self.addCleanup(self.keys.close)
        # Registered first, so it runs last: the next test finds the us layout.
        self.addCleanup(keyboard, "setxkbmap", "-layout", "us")
        super().setUp()

    def toggles(self, j_keycode):
        """Ctrl + the key shows the panel, and again hides it."""
        shown = len(self.events("app_focused"))
        self.keys.chord(x_lib.CONTROL_L, j_keycode)
        h.wait_for(lambda: len(self.events("app_focused")) > shown, timeout=5, what="app_focused")
        hidden = len(self.events("window_hidden"))
        h.wait_for(lambda: h.x_active_window() != self.target.xid, what="the panel to take the focus")
        self.keys.chord(x_lib.CONTROL_L, j_keycode)
        h.wait_for(lambda: len(self.events("window_hidden")) > hidden, timeout=5, what="window_hidden")
        h.wait_for(lambda: h.x_active_window() == self.target.xid, what="the focus to return")


class LayoutChanges(KeyboardTest):
    def test_ctrl_j_keeps_working_through_layout_and_mapping_changes(self):
        self.toggles(x_lib.US_J)
        cases = [
            ("ru", lambda: keyboard("setxkbmap", "-layout", "ru"), x_lib.US_J),
            ("us,ru in the ru group", lambda: (keyboard("setxkbmap", "-layout", "us,ru"), self.keys.lock_group(1)),
             x_lib.US_J),
            ("gr", lambda: keyboard("setxkbmap", "-layout", "gr"), x_lib.US_J),
            ("J's place at another keycode", lambda: move_us_j_to(45), 45),
        ]
        for name, change, j_keycode in cases:
            with self.subTest(name):
                change()
                time.sleep(0.5)  # the program hears of the new keymap
                self.toggles(j_keycode)


class GrabThroughChanges(KeyboardTest):
    def test_a_mapping_change_that_leaves_the_key_in_place_never_lets_go_of_it(self):
        # A second client tries to take Ctrl+J all along: any moment without the
        # program's grab (a press made then would be lost) lets it in.
        contender = subprocess.Popen(
            [sys.executable, "-c", "import sys, x_lib; print(x_lib.contend_for_key(int(sys.argv[1]), x_lib.CONTROL_MASK, 6))",
             str(x_lib.US_J)], stdout=subprocess.PIPE, text=True, cwd=os.path.dirname(os.path.abspath(__file__)))
        time.sleep(0.5)
        for i in range(40):
            self.keys.remap_spare_key("F20" if i % 2 else "F21")
            time.sleep(0.1)
        free, _ = contender.communicate(timeout=30)
        self.assertEqual(contender.returncode, 0)
        self.assertEqual(int(free), 0, "Ctrl+J was free to take while the keyboard mapping changed")
        self.toggles(x_lib.US_J)


class LayoutAtStart(KeyboardTest):
    def prepare_data(self, data_dir):
        keyboard("setxkbmap", "-layout", "ru")

    def test_ctrl_j_works_when_the_layout_at_start_has_no_latin_j(self):
        self.toggles(x_lib.US_J)


if __name__ == "__main__":
    unittest.main()
