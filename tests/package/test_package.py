"""The Debian package as a user gets it: its control data, its installed files
checked by the freedesktop validators and lintian, and the program run from
the package's files extracted into a temporary root."""

import os
import signal
import struct
import subprocess
import tempfile
import unittest

import orvik_harness as h

DEB = os.environ.get("ORVIK_DEB", "")
APP_ID = "ai.orvik.desktop"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(DEB):
            raise AssertionError(f"no package at ORVIK_DEB={DEB!r} (scripts/package deb builds one)")
        cls.root = tempfile.mkdtemp(prefix="orvik-deb-root-")
        subprocess.run(["dpkg-deb", "-x", DEB, cls.root], check=True)

    def path(self, *parts):
        return os.path.join(self.root, "usr", *parts)

    def test_control_names_the_libraries_and_programs_it_needs(self):
        fields = h.run("dpkg-deb", "-f", DEB, "Package", "Version", "Depends").stdout
        self.assertIn("Package: orvik-ai", fields)
        self.assertIn("Version: 0.1.4", fields)
        depends = fields.split("Depends:", 1)[1]
        for library in ("libgtk-3-0", "libwebkit2gtk-4.1-0", "libayatana-appindicator3-1", "libsecret-1-0", "libvips42",
                        "xdg-utils"):
            self.assertIn(library, depends)

    def test_the_layout_and_icons(self):
        self.assertTrue(os.access(self.path("bin", "orvik-ai"), os.X_OK))
        for size in ICON_SIZES:
            self.assertEqual(png_size(self.path("share", "icons", "hicolor", f"{size}x{size}", "apps", f"{APP_ID}.png")),
                             (size, size))
        for part in (("scalable", "apps", f"{APP_ID}.svg"), ("symbolic", "apps", f"{APP_ID}-symbolic.svg")):
            self.assertTrue(os.path.isfile(self.path("share", "icons", "hicolor", *part)), part)

    def test_desktop_entry_and_metainfo_validate(self):
        entry = self.path("share", "applications", f"{APP_ID}.desktop")
        checked = h.run("desktop-file-validate", entry)
        self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))
        with open(entry) as f:
            text = f.read()
        self.assertIn("\nExec=/usr/bin/orvik-ai\n", text)
        self.assertIn("\nStartupWMClass=OrvikAI\n", text)
        self.assertIn(f"\nIcon={APP_ID}\n", text)
        checked = h.run("appstreamcli", "validate", "--no-net", "--explain",
                        self.path("share", "metainfo", f"{APP_ID}.metainfo.xml"))
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_lintian_finds_no_errors(self):
        checked = h.run("lintian", "--fail-on", "error", "--no-tag-display-limit", DEB)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertNotRegex(checked.stdout, r"(?m)^E: ")

    def test_the_extracted_program_starts_and_shows_its_windows(self):
        binary = self.path("bin", "orvik-ai")
        home = tempfile.mkdtemp(prefix="orvik-deb-home-")
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(home, "data"), XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"))
        with open(os.path.join(home, "stderr"), "w") as err:
            process = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=err)
        try:
            (welcome,) = h.wait_for(lambda: h.x_window_ids("Welcome to Orvik AI"), timeout=30, what="the welcome window")
            # The window icon comes from the package's own icons, beside the binary.
            icon = h.run("xprop", "-id", str(welcome), "-notype", "_NET_WM_ICON").stdout
            self.assertIn("_NET_WM_ICON =", icon)
            self.assertEqual(h.run("xprop", "-id", str(welcome), "WM_CLASS").stdout.strip(),
                             'WM_CLASS(STRING) = "OrvikAI", "OrvikAI"')
            autostart = os.path.join(home, "config", "autostart", f"{APP_ID}.desktop")
            h.wait_for(lambda: os.path.exists(autostart), what="the autostart entry")
            with open(autostart) as f:
                self.assertIn(f'\nExec="{os.path.realpath(binary)}"\n', f.read())
            self.assertIsNone(process.poll())
        finally:
            process.send_signal(signal.SIGTERM)
            status = process.wait(15)
        with open(os.path.join(home, "stderr")) as f:
            self.assertEqual(status, 0, f.read())


if __name__ == "__main__":
    unittest.main()
