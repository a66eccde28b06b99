"""A headless Sway for the Wayland tier. Sway refuses to run as root, so as
root (CI) it runs as an unprivileged user of its own, made on first use; the
tests' clients (root) reach it by the whole path of its sockets. Sway reads
only the configuration a user would have: Debian's default, or the text a
test gives as the user's own ("{runtime}" in it: Sway's own folder)."""

import glob
import os
import pwd
import shutil
import subprocess
import tempfile
import time

USER = "orvik-sway"


def _account():
    if os.getuid() != 0:
        return None
    try:
        return pwd.getpwnam(USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", USER], check=True)
        return pwd.getpwnam(USER)


class Sway:
    def __init__(self, user_config=None):
        self.user_config = user_config
        self.proc = None

    def start(self):
        account = _account()
        self.runtime = tempfile.mkdtemp(prefix="orvik-sway-")
        os.chmod(self.runtime, 0o700)
        argv = ["sway"]
        if self.user_config is not None:
            path = os.path.join(self.runtime, "config")
            with open(path, "w") as f:
                f.write(self.user_config.replace("{runtime}", self.runtime))
            argv += ["-c", path]
        env = {"PATH": os.environ["PATH"], "HOME": self.runtime, "XDG_RUNTIME_DIR": self.runtime,
               "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
        if account:
            for root, dirs, files in os.walk(self.runtime):
                for name in [root] + [os.path.join(root, n) for n in files]:
                    os.chown(name, account.pw_uid, account.pw_gid)
            argv = ["setpriv", f"--reuid={account.pw_uid}", f"--regid={account.pw_gid}", "--clear-groups"] + argv
        self.log = open(os.path.join(tempfile.gettempdir(), f"orvik-sway-{os.getpid()}.log"), "w")
        self.proc = subprocess.Popen(argv, env=env, cwd=self.runtime, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            socks = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
            if socks and os.path.exists(os.path.join(self.runtime, "wayland-1")) and self.msg("-t", "get_version"):
                self.ipc = socks[0]
                break
            if self.proc.poll() is not None:
                raise AssertionError(f"sway exited: {open(self.log.name).read()[-2000:]}")
            time.sleep(0.1)
        else:
            raise AssertionError("sway did not start")
        # A keyboard plugged in: without one the seat has no keyboard and no
        # window ever gets the keyboard focus (headless Sway has no devices).
        self.keyboard = subprocess.Popen(["wtype", "-s", str(24 * 3600 * 1000)], env=dict(os.environ, **self.env()))
        return self

    def env(self):
        """What a client of this Sway needs in its environment (no X11 display)."""
        return {"WAYLAND_DISPLAY": os.path.join(self.runtime, "wayland-1"), "SWAYSOCK": self.ipc,
                "XDG_CURRENT_DESKTOP": "sway"}

    def msg(self, *args):
        socks = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
        if not socks:
            return None
        r = subprocess.run(["swaymsg", "-s", socks[0], "-r"] + list(args), capture_output=True, text=True, timeout=10)
        return r.stdout if r.returncode == 0 else None

    def key(self, *wtype_args):
        """Keys through a virtual keyboard (the virtual-keyboard protocol), as a user types them."""
        env = dict(os.environ, **self.env())
        subprocess.run(["wtype"] + list(wtype_args), env=env, check=True, timeout=10)

    def stop(self):
        if getattr(self, "keyboard", None):
            self.keyboard.kill()
            self.keyboard.wait()
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
