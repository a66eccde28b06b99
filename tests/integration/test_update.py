"""Updates of a per-user install, end to end: the test program of version N is
installed from its signed bundle with one command, the reference service offers
the signed bundle of N+1 (the same sources built as the next version, signed with
the test build's own key pair), the tray walks through the update and "Restart to
update" turns the running process into N+1, still signed in and holding Ctrl+J.
Then the bundle of N is offered again as if it were newer (a replay): nothing is
installed, "Update check failed" is reported and `current` stays."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

import orvik_harness as h
from target_app import enable_accessibility, summon_key
from test_panel import Service, clear_credential, keyring_credential, store_credential
from tray_bus import Watcher

APP_ID = "ai.orvik.desktop"
BUILD = os.environ.get("ORVIK_BUILD_DIR", "")
REPO = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
VERSION = os.environ.get("ORVIK_VERSION", "")
NEXT = os.environ.get("ORVIK_NEXT_VERSION", "")
NEXT_BINARY = os.environ.get("ORVIK_NEXT_BINARY", "")
SIGNING_KEY = os.path.join(BUILD, "update-test-key", "orvik-test.key")
ANALYTICS_PORT = 18788
SEP = ("---", False)
CHECK = ("Check for updates", True)
CHECKING = ("Checking for updates\u2026", False)
DOWNLOADING = ("Downloading update\u2026", False)
RESTART = ("Restart to update", True)


def signed_in(version, update):
    return [("Send feedback on Discord", True), SEP, (f"Version {version}", False), update, SEP,
            ("Settings", True), ("Log out", True), ("Quit", True)]


def bundle_name(version):
    return f"orvik-ai-{version}-linux-x86_64.tar.zst"


def make_bundle(version, out, program=None):
    """The test build's stripped install tree (its program replaced by `program`),
    packed and signed as scripts/package bundle does."""
    tree = tempfile.mkdtemp(prefix="orvik-tree-")
    subprocess.run(["cmake", "--install", BUILD, "--prefix", tree, "--strip"], check=True, capture_output=True)
    if program:
        target = os.path.join(tree, "bin", "orvik-ai")
        shutil.copyfile(program, target)
        subprocess.run(["strip", target], check=True)
    subprocess.run(["bash", os.path.join(REPO, "scripts", "sign-bundle"), tree, version, out], check=True,
                   capture_output=True, env=dict(os.environ, ORVIK_SIGNING_KEY=SIGNING_KEY))
    shutil.rmtree(tree)
    return os.path.join(out, bundle_name(version))


class User(h.ChildProcess):
    """A home of its own; the program started from it as a user starts it."""

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="orvik-user-")
        self.env = dict(os.environ, HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                        XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_CACHE_HOME=os.path.join(self.home, ".cache"))
        self.root = os.path.join(self.home, ".local", "lib", "orvik-ai")
        self.launcher = os.path.join(self.home, ".local", "bin", "orvik-ai")
        self.inspector = f"127.0.0.1:{h.free_port()}"

    def path(self, *parts):
        return os.path.join(self.home, *parts)

    def current(self):
        return os.readlink(os.path.join(self.root, "current"))

    def versions(self):
        return sorted(os.listdir(self.root))

    def write_store(self, obj):
        folder = self.path(".local", "share", APP_ID)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "store.json"), "w") as f:
            json.dump(obj, f)

    def read_store(self):
        with open(self.path(".local", "share", APP_ID, "store.json")) as f:
            return json.load(f)

    def start(self):
        # Automation compiled in and allowed, so that a WebDriver can attach to this
        # process (and to what it relaunches into) without owning it.
        env = dict(self.env, WEBKIT_INSPECTOR_SERVER=self.inspector)
        self.stderr_path = self.path("stderr")
        with open(self.stderr_path, "w") as err:
            self.process = subprocess.Popen([self.launcher, "--automation"], env=env, stdout=subprocess.DEVNULL,
                                            stderr=err)
        return self

    def stderr(self):
        with open(self.stderr_path) as f:
            return f.read()

    def instances(self):
        """Processes running a program of this install (other runs on the machine are not ours)."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.readlink(f"/proc/{pid}/exe").startswith(self.root + os.sep):
                    found.append(int(pid))
            except OSError:
                pass
        return found

    def running_image(self):
        return os.readlink(f"/proc/{self.process.pid}/exe")


def bus_name_has_owner(name):
    out = h.run("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", name).stdout
    return "true" in out


def zombie_children(pid):
    out = h.run("ps", "-o", "stat=", "--ppid", str(pid)).stdout.split()
    return [state for state in out if state.startswith("Z")]


def read(path):
    with open(path) as f:
        return f.read()


class UpdateLoop(unittest.TestCase):
    def setUp(self):
        clear_credential()
        enable_accessibility(True)
        for name, value in (("ORVIK_VERSION", VERSION), ("ORVIK_NEXT_VERSION", NEXT),
                            ("ORVIK_NEXT_BINARY", NEXT_BINARY)):
            self.assertTrue(value, f"{name} is not set (the test build sets it)")
        self.assertTrue(os.path.isfile(SIGNING_KEY), SIGNING_KEY)

    def install_from_bundle(self, user, bundle):
        unpacked = tempfile.mkdtemp(prefix="orvik-download-")
        subprocess.run(["tar", "--zstd", "-xf", bundle, "-C", unpacked], check=True)
        done = subprocess.run([os.path.join(unpacked, "bin", "orvik-ai"), "--install"], env=user.env,
                              capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        shutil.rmtree(unpacked)  # the install keeps nothing of the download

        program = os.path.join(user.root, "current", "bin", "orvik-ai")
        self.assertEqual(user.current(), VERSION)
        self.assertEqual(user.versions(), [VERSION, "current"])
        self.assertEqual(os.readlink(user.launcher), program)
        entry = user.path(".local", "share", "applications", f"{APP_ID}.desktop")
        checked = h.run("desktop-file-validate", entry)
        self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))
        text = read(entry)
        self.assertIn(f'\nExec="{program}"\n', text)
        self.assertIn(f"\nIcon={user.root}/current/share/icons/hicolor/scalable/apps/{APP_ID}.svg\n", text)
        self.assertTrue(os.path.isfile(os.path.join(user.root, VERSION, "share", "icons", "hicolor", "scalable",
                                                    "apps", f"{APP_ID}.svg")))
        self.assertIn(f'\nExec="{program}"\n', read(user.path(".config", "autostart", f"{APP_ID}.desktop")))

    def test_install_update_relaunch_then_a_replayed_release_is_refused(self):
        releases = tempfile.mkdtemp(prefix="orvik-releases-")
        kept = tempfile.mkdtemp(prefix="orvik-old-releases-")
        bundle_n = make_bundle(VERSION, kept)
        make_bundle(NEXT, releases, NEXT_BINARY)

        user = User()
        self.addCleanup(user.stop)
        self.install_from_bundle(user, bundle_n)
        user.write_store({"welcomeCompleted": True})

        with Service(args=["--releases", releases]) as service, \
                Service(port=ANALYTICS_PORT) as analytics, Watcher() as watcher:
            credential = service.call("POST", "/__test/session", {"email": "update@example.org"})["credential"]
            store_credential(credential)
            # Each step is held until the tray has been seen in it.
            service.script(responses={"/api/update": {"head_wait": "feed", "usual": True},
                                      f"/releases/{bundle_name(NEXT)}": {"head_wait": "download", "usual": True}})
            user.start()
            item = watcher.wait_item()
            h.wait_for(lambda: item.menu() == signed_in(VERSION, CHECKING), timeout=20, what="the checking entry")
            service.call("POST", "/__test/release", {"gate": "feed"})
            h.wait_for(lambda: item.menu() == signed_in(VERSION, DOWNLOADING), what="the downloading entry")
            self.assertEqual(user.current(), VERSION)
            service.call("POST", "/__test/release", {"gate": "download"})
            h.wait_for(lambda: item.menu() == signed_in(VERSION, RESTART), what="the restart entry")
            self.assertEqual(user.current(), NEXT)
            self.assertEqual(user.versions(), sorted([VERSION, NEXT, "current"]))
            asked = service.requests("/api/update")
            self.assertEqual(asked[0]["query"], {"target": "linux", "arch": "x86_64", "current_version": VERSION})
            self.assertEqual(user.instances(), [user.process.pid])
            self.assertEqual(user.running_image(), os.path.join(user.root, VERSION, "bin", "orvik-ai"))

            # The relaunch: the same process becomes N+1 (so no second instance ever runs).
            registered = len(watcher.items)
            old_item = item
            item.click("Restart to update")
            h.wait_for(lambda: user.running_image() == os.path.join(user.root, NEXT, "bin", "orvik-ai"),
                       what="the process to run the new version")
            h.wait_for(lambda: len(watcher.items) > registered, timeout=30, what="the new tray item")
            item = watcher.wait_item()
            # The program owns no well-known bus name; its old connection (the old tray
            # item) is gone with the old image, and the new item is another connection.
            self.assertNotEqual(item.name, old_item.name)
            self.assertFalse(bus_name_has_owner(old_item.name))
            # Its own start-up check finds nothing newer than itself.
            h.wait_for(lambda: item.menu() == signed_in(NEXT, CHECK), timeout=20, what="the new version's menu")
            self.assertIsNone(user.process.poll())
            self.assertEqual(user.instances(), [user.process.pid])
            self.assertEqual(keyring_credential(), credential)
            self.assertEqual(len(analytics.requests("/error")), 0)
            # The old image's WebKit processes end with their connections and are reaped.
            h.wait_for(lambda: not zombie_children(user.process.pid), what="no zombie children")

            app = h.Attached(user.inspector).start()
            self.addCleanup(app.detach)
            main = app.windows_by_label()["main"]
            app.switch(main)
            self.assertEqual(app.invoke("app.version"), {"ok": NEXT})
            self.assertEqual(app.execute("return document.querySelector('[data-panel-view]')"
                                         ".getAttribute('data-panel-view');"), "prompt")
            # The new image holds the shortcut.
            app.record_events(["app_focused"])
            summon_key()
            h.wait_for(lambda: any(n == "app_focused" for n, _ in app.recorded()), what="the summon")
            h.wait_for(lambda: h.x_window_ids("Orvik AI"), what="the panel to show")
            app.screenshot("update-relaunched-panel", "Orvik AI")
            h.run("xdotool", "key", "Escape")

            # A replay: the signed bundle of N offered as if it were newer.
            major, minor, patch = NEXT.split(".")
            replay = f"{major}.{minor}.{int(patch) + 1}"
            for name in os.listdir(releases):
                os.remove(os.path.join(releases, name))
            shutil.copyfile(bundle_n, os.path.join(releases, bundle_name(replay)))
            shutil.copyfile(bundle_n + ".minisig", os.path.join(releases, bundle_name(replay) + ".minisig"))
            service.script(responses={f"/releases/{bundle_name(replay)}": {"head_wait": "replay", "usual": True}})
            item.click("Check for updates")
            h.wait_for(lambda: item.menu() == signed_in(NEXT, DOWNLOADING), what="the replay's download")
            service.call("POST", "/__test/release", {"gate": "replay"})
            report = h.wait_for(lambda: analytics.requests("/error"), what="the failure report")
            body = json.loads(report[0]["body"])
            self.assertEqual(body["name"], "Update check failed")
            self.assertIn(f'signed version "{VERSION}" is not the offered {replay}', body["message"])
            h.wait_for(lambda: item.menu() == signed_in(NEXT, CHECK), what="the entry back to idle")
            self.assertEqual(user.current(), NEXT)
            self.assertEqual(user.versions(), sorted([VERSION, NEXT, "current"]))
            self.assertEqual(user.running_image(), os.path.join(user.root, NEXT, "bin", "orvik-ai"))

            # What a page stored just before a relaunch is on disk for the new image
            # (the store writes a moment after a change; the exec must not cut that).
            registered = len(watcher.items)
            app.execute("setTimeout(() => {"
                        " window.orvik.invoke('store.set', {key: 'storedBeforeRelaunch', value: 7});"
                        " window.orvik.invoke('process.relaunch', {}); }, 50); return null;")
            h.wait_for(lambda: len(watcher.items) > registered, timeout=30, what="the tray item after a relaunch")
            item = watcher.wait_item()
            h.wait_for(lambda: item.menu() == signed_in(NEXT, CHECK), timeout=20, what="the relaunched menu")
            self.assertEqual(user.read_store().get("storedBeforeRelaunch"), 7)
            self.assertEqual(user.instances(), [user.process.pid])

            item.click("Quit")
            self.assertEqual(user.process.wait(10), 0, user.stderr())


if __name__ == "__main__":
    unittest.main()
