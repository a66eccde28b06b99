"""The per-user release bundle as a user downloads it (`scripts/package bundle`): what
the archive holds, its prehashed signature and trusted comment, and the one-command
install from the unpacked bundle, after which the program starts through `current`."""

import base64
import os
import signal
import subprocess
import tempfile
import unittest

import orvik_harness as h

BUNDLE = os.environ.get("ORVIK_BUNDLE", "")
PUBLIC_KEY = os.environ.get("ORVIK_BUNDLE_PUBLIC_KEY", "")
VERSION = os.environ.get("ORVIK_BUNDLE_VERSION", "0.1.4")
APP_ID = "ai.orvik.desktop"


class Bundle(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(BUNDLE):
            raise AssertionError(f"no bundle at ORVIK_BUNDLE={BUNDLE!r} (scripts/package bundle makes one)")

    def test_the_archive_holds_the_install_tree_only(self):
        listing = h.run("tar", "--zstd", "-tvf", BUNDLE, "--numeric-owner").stdout.splitlines()
        names = set()
        for line in listing:
            mode, owner, _size, _date, _time, name = line.split(None, 5)
            name = name.split(" -> ")[0]
            self.assertIn(mode[0], "d-l", line)
            self.assertEqual(owner, "0/0", line)
            self.assertTrue(name == "./" or name.startswith("./"), line)
            self.assertNotIn("..", name.split("/"), line)
            names.add(name.rstrip("/"))
        self.assertEqual({n.split("/")[1] for n in names if n != "."}, {"bin", "share"})
        for needed in ("./bin/orvik-ai", f"./share/applications/{APP_ID}.desktop",
                       f"./share/icons/hicolor/scalable/apps/{APP_ID}.svg"):
            self.assertIn(needed, names)

    def test_the_signature_is_prehashed_and_names_version_target_and_arch(self):
        checked = h.run("minisign", "-V", "-p", PUBLIC_KEY, "-m", BUNDLE)
        self.assertEqual(checked.returncode, 0, checked.stderr)
        self.assertIn(f"Trusted comment: orvik-ai version:{VERSION} target:linux arch:x86_64", checked.stdout)
        with open(BUNDLE + ".minisig") as f:
            lines = f.read().splitlines()
        self.assertEqual(base64.b64decode(lines[1])[:2], b"ED")

    def test_one_command_installs_it_and_the_program_starts_through_current(self):
        home = tempfile.mkdtemp(prefix="orvik-bundle-home-")
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_CACHE_HOME=os.path.join(home, ".cache"))
        unpacked = tempfile.mkdtemp(prefix="orvik-bundle-")
        subprocess.run(["tar", "--zstd", "-xf", BUNDLE, "-C", unpacked], check=True)
        done = h.run(os.path.join(unpacked, "bin", "orvik-ai"), "--install", env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        root = os.path.join(home, ".local", "lib", "orvik-ai")
        self.assertEqual(os.readlink(os.path.join(root, "current")), VERSION)
        entry = os.path.join(home, ".local", "share", "applications", f"{APP_ID}.desktop")
        checked = h.run("desktop-file-validate", entry)
        self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))

        with open(os.path.join(home, "stderr"), "w") as err:
            process = subprocess.Popen([os.path.join(home, ".local", "bin", "orvik-ai")], env=env,
                                       stdout=subprocess.DEVNULL, stderr=err)
        try:
            (welcome,) = h.wait_for(lambda: h.x_window_ids("Welcome to Orvik AI"), timeout=30,
                                    what="the welcome window")
            self.assertIn("_NET_WM_ICON =", h.run("xprop", "-id", str(welcome), "-notype", "_NET_WM_ICON").stdout)
            self.assertEqual(os.readlink(f"/proc/{process.pid}/exe"), os.path.join(root, VERSION, "bin", "orvik-ai"))
            autostart = os.path.join(home, ".config", "autostart", f"{APP_ID}.desktop")
            with open(autostart) as f:
                self.assertIn(f'\nExec="{os.path.join(root, "current", "bin", "orvik-ai")}"\n', f.read())
        finally:
            process.send_signal(signal.SIGTERM)
            status = process.wait(15)
        with open(os.path.join(home, "stderr")) as f:
            self.assertEqual(status, 0, f.read())


if __name__ == "__main__":
    unittest.main()
