"""A headless KWin (KDE Plasma's compositor) for the KDE tier, on the test's
own D-Bus session bus, where the program finds KWin's scripting and
kglobalaccel. Debian's kwin_wayland carries a file capability
(cap_sys_resource) that a container may refuse ("Operation not permitted"):
the session then runs a copy of the binary without it, under the same name
(tests only). The remote-desktop portal (xdg-desktop-portal with its KDE
backend) runs here too, started by hand with KWin's display in its
environment, as a Plasma session's D-Bus activation would."""

import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

KWIN = "/usr/bin/kwin_wayland"
SOCKET = "wayland-orvik"
PORTAL = "/usr/libexec/xdg-desktop-portal"
PORTAL_KDE = "/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde"


def _runs(binary):
    try:
        r = subprocess.run([binary, "--help"], capture_output=True, text=True, timeout=30)
    except PermissionError:  # the file capability refused
        return False
    return r.returncode == 0


def kwin_binary(folder):
    """The packaged binary where it may run here, else a capability-less copy of it in `folder`."""
    if _runs(KWIN):
        return KWIN
    copy = os.path.join(folder, "bin", "kwin_wayland")
    os.makedirs(os.path.dirname(copy), exist_ok=True)
    shutil.copy(KWIN, copy)  # a plain copy carries no file capability
    return copy


def bus_call(*args, timeout=10):
    r = subprocess.run(["gdbus", "call", "--session"] + list(args), capture_output=True, text=True, timeout=timeout)
    return r.stdout.strip() if r.returncode == 0 else None


def has_name(name):
    return bus_call("--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                    "--method", "org.freedesktop.DBus.NameHasOwner", name) == "(true,)"


class KWin:
    def __init__(self, portal=True):
        self.portal = portal
        self.procs = []

    def start(self):
        if not os.path.exists(KWIN):
            raise unittest.SkipTest(f"{KWIN} is not installed (package kwin-wayland)")
        self.folder = tempfile.mkdtemp(prefix="orvik-kwin-")
        runtime = os.environ["XDG_RUNTIME_DIR"]
        self.display = os.path.join(runtime, SOCKET)
        self.log = open(os.path.join(tempfile.gettempdir(), f"orvik-kwin-{os.getpid()}.log"), "w")
        # The tests read the screen through KWin's screenshot interface, which otherwise
        # answers only programs whose desktop entry names it.
        env = dict(os.environ, XDG_CURRENT_DESKTOP="KDE", KDE_SESSION_VERSION="5",
                   KWIN_SCREENSHOT_NO_PERMISSION_CHECKS="1")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        argv = [kwin_binary(self.folder), "--virtual", "--width", "1920", "--height", "1080", "--socket", SOCKET,
                "--no-lockscreen", "--no-kactivities"]
        self.kwin = subprocess.Popen(argv, env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.procs.append(self.kwin)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if os.path.exists(self.display) and has_name("org.kde.KWin") and has_name("org.kde.kglobalaccel"):
                break
            if self.kwin.poll() is not None:
                raise AssertionError(f"kwin_wayland exited: {open(self.log.name).read()[-3000:]}")
            time.sleep(0.2)
        else:
            raise AssertionError(f"kwin_wayland did not start: {open(self.log.name).read()[-3000:]}")
        if self.portal:
            try:
                self._start_portal()
            except BaseException:
                self.stop()
                raise
        return self

    def _start_portal(self):
        env = dict(os.environ, **self.env(), QT_QPA_PLATFORM="wayland")
        for binary, name in ((PORTAL_KDE, "org.freedesktop.impl.portal.desktop.kde"),
                             (PORTAL, "org.freedesktop.portal.Desktop")):
            self.procs.append(subprocess.Popen([binary], env=env, stdout=self.log, stderr=subprocess.STDOUT))
            deadline = time.monotonic() + 30
            while not has_name(name):
                if time.monotonic() > deadline:
                    raise AssertionError(f"{binary} did not start: {open(self.log.name).read()[-3000:]}")
                time.sleep(0.2)

    def env(self):
        """What a client of this KWin needs in its environment (no X11 display)."""
        return {"WAYLAND_DISPLAY": self.display, "XDG_CURRENT_DESKTOP": "KDE", "SWAYSOCK": "",
                "KDE_SESSION_VERSION": "5"}

    def query(self, expression, timeout=10):
        """The value of a script expression inside KWin (`workspace`, windows), as JSON."""
        self.queries = getattr(self, "queries", 0) + 1
        marker = f"orvik-query-{self.queries}: "
        self.script(f'print("{marker}" + JSON.stringify((function () {{ return {expression}; }})()));',
                    f"orvik-query-{self.queries}")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with open(self.log.name, errors="replace") as f:
                for line in f:
                    if marker in line:
                        return json.loads(line.split(marker, 1)[1])
            time.sleep(0.05)
        raise AssertionError(f"KWin did not run the query {expression}")

    def active_window(self):
        """pid, class and geometry of KWin's active window; None without one."""
        return self.query("workspace.activeClient ? {pid: workspace.activeClient.pid, "
                          "resourceClass: String(workspace.activeClient.resourceClass), "
                          "buffer: workspace.activeClient.bufferGeometry} : null")

    def screenshot(self):
        """The whole screen as (width, height, RGB rows), through KWin's ScreenShot2 (kwin_screenshot.py)."""
        r = subprocess.run(["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                             "kwin_screenshot.py")],
                           capture_output=True, timeout=30)
        if r.returncode != 0:
            raise AssertionError(f"KWin's screenshot failed: {r.stderr.decode(errors='replace')}")
        header, _, data = r.stdout.partition(b"\n")
        w, h = (int(v) for v in header.split())
        return w, h, [data[y * w * 3:(y + 1) * w * 3] for y in range(h)]

    def save_png(self, path):
        w, h, rows = self.screenshot()
        import zlib, struct
        raw = b"".join(b"\x00" + r for r in rows)

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                    chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))

    def script(self, source, name="orvik-test"):
        """Runs a KWin script (its print() lines go to KWin's log)."""
        path = os.path.join(self.folder, name + ".js")
        with open(path, "w") as f:
            f.write(source)
        bus_call("--dest", "org.kde.KWin", "--object-path", "/Scripting", "--method",
                 "org.kde.kwin.Scripting.unloadScript", name)
        bus_call("--dest", "org.kde.KWin", "--object-path", "/Scripting", "--method",
                 "org.kde.kwin.Scripting.loadScript", path, name)
        bus_call("--dest", "org.kde.KWin", "--object-path", "/Scripting", "--method", "org.kde.kwin.Scripting.start")

    def key(self, chord):
        """Presses and releases a chord ("ctrl+j", "h", "Escape") as a user would, on a keyboard
        from the remote-desktop portal (portal_keys.py); KWin handles it as any key."""
        if not getattr(self, "keys", None):
            self.keys = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                           "portal_keys.py")],
                                         env=dict(os.environ, **self.env()), stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, text=True, bufsize=1)
            self.procs.append(self.keys)
            if self.keys.stdout.readline().strip() != "ready":
                raise AssertionError("the remote-desktop portal gave the tests no keyboard")
        self.keys.stdin.write(chord + "\n")
        if self.keys.stdout.readline().strip() != "pressed":
            raise AssertionError(f"the key {chord} was not pressed")

    def stop(self):
        if getattr(self, "keys", None) and self.keys.stdin:
            self.keys.stdin.close()
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
