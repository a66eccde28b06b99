"""GNOME's compositor (mutter 43) for the GNOME tier, as a Wayland-only
display server with one 1920x1080 monitor. It runs nested in the session's
X server (Xvfb) rather than --headless: headless mutter shows its screen only
through its screen-cast interface, which needs PipeWire, while nested its
monitor is an X window the tests can read and send keys and clicks to. The
program and the test's apps see Wayland only (no DISPLAY)."""

import os
import subprocess
import tempfile
import time
import unittest

MUTTER = "/usr/bin/mutter"
SOCKET = "wayland-orvik-gnome"


class Mutter:
    def start(self):
        if not os.path.exists(MUTTER):
            raise unittest.SkipTest(f"{MUTTER} is not installed (package mutter)")
        self.display = os.path.join(os.environ["XDG_RUNTIME_DIR"], SOCKET)
        self.log = open(os.path.join(tempfile.gettempdir(), f"orvik-mutter-{os.getpid()}.log"), "w")
        env = dict(os.environ, MUTTER_DEBUG_DUMMY_MODE_SPECS="1920x1080")
        env.pop("WAYLAND_DISPLAY", None)
        self.proc = subprocess.Popen([MUTTER, "--nested", "--wayland", "--no-x11", "--wayland-display", SOCKET],
                                     env=env, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 60
        while not os.path.exists(self.display):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise AssertionError(f"mutter did not start: {open(self.log.name).read()[-3000:]}")
            time.sleep(0.2)
        # Its monitor's window gets the X keyboard, which mutter hands to the focused Wayland client.
        for _ in range(100):
            tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
            found = [line.split()[0] for line in tree.splitlines() if '"mutter"' in line]
            if found:
                self.window = found[0]
                subprocess.run(["xdotool", "windowfocus", "--sync", self.window], capture_output=True, timeout=10)
                break
            time.sleep(0.2)
        else:
            self.stop()
            raise AssertionError(f"mutter's window did not show: {open(self.log.name).read()[-3000:]}")
        time.sleep(1)
        return self

    def env(self):
        """What a client of this mutter needs: Wayland only, and GNOME's settings in the session's own dconf."""
        return {"WAYLAND_DISPLAY": self.display, "DISPLAY": "", "XDG_CURRENT_DESKTOP": "GNOME", "SWAYSOCK": "",
                "GDK_BACKEND": "wayland", "GSETTINGS_BACKEND": "dconf"}

    def keys(self, *xdotool_args):
        """Keys as a user types them (through mutter's window, to the Wayland client with the focus)."""
        subprocess.run(["xdotool"] + list(xdotool_args), check=True, timeout=10)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
