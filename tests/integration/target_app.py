"""The fixture application (tests/fixtures/orvik_target.c) for the program's
integration tests: started per test, driven over its stdin/stdout."""

import codecs
import os
import select
import subprocess
import time

import orvik_harness as h

TARGET = os.path.join(os.environ.get("ORVIK_BUILD_DIR", ""), "tests", "fixtures", "orvik-target")


def _unescape(text):
    # The app escapes its lines with g_strescape: C escapes, octal for bytes >= 0x80.
    return codecs.escape_decode(text.encode("ascii"))[0].decode("utf-8")


def _escape(text):
    out = []
    for b in text.encode("utf-8"):
        c = chr(b)
        if c == "\\":
            out.append("\\\\")
        elif c == "\n":
            out.append("\\n")
        elif 0x20 <= b < 0x7f:
            out.append(c)
        else:
            out.append("\\%03o" % b)
    return "".join(out)


class Target:
    def __init__(self, wm_class="OrvikTarget", x=100, y=120, extra_env=None):
        env = dict(os.environ, **(extra_env or {}))
        self.proc = subprocess.Popen([TARGET, "--wm-class", wm_class, "--x", str(x), "--y", str(y)],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0, env=env)
        self._buf = b""
        line = self._line(15)
        if not line.startswith("ready "):
            raise AssertionError(f"the target app did not start: {line!r}")
        _, pid, xid = line.split()
        self.pid, self.xid = int(pid), int(xid)

    def _line(self, timeout=10):
        deadline = time.monotonic() + timeout
        while b"\n" not in self._buf:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.proc.stdout], [], [], left)[0]:
                raise AssertionError("the target app did not answer")
            chunk = os.read(self.proc.stdout.fileno(), 4096)
            if not chunk:
                raise AssertionError("the target app went away")
            self._buf += chunk
        line, self._buf = self._buf.split(b"\n", 1)
        return line.decode("ascii")

    def command(self, line):
        self.proc.stdin.write((line + "\n").encode())
        reply = self._line()
        if reply == "ok":
            return ""
        if reply.startswith("ok "):
            return reply[3:]
        raise AssertionError(f"{line!r}: {reply}")

    def text_of(self, widget):
        return _unescape(self.command(f"get {widget}"))

    def set_text(self, widget, text):
        self.command(f"set {widget} {_escape(text)}")

    def rect(self, command):
        x, y, w, hgt = (int(v) for v in self.command(command).split())
        return x, y, w, hgt

    def activate(self):
        self.command("present")
        h.wait_for(lambda: h.x_active_window() == self.xid, what="the target to take the focus")

    def close(self):
        try:
            self.proc.stdin.write(b"quit\n")
            self.proc.wait(5)
        except Exception:
            self.proc.kill()
            self.proc.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def clipboard():
    r = subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True, timeout=5)
    return r.stdout


def set_clipboard(data):
    # xclip keeps serving the selection from a child; its output must not be
    # waited for.
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=data, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=5)
    h.wait_for(lambda: clipboard() == data, what="the clipboard to take the text")


def enable_accessibility(on=True):
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                    "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                    f"variant:boolean:{'true' if on else 'false'}"], check=True, capture_output=True, timeout=10)


def summon_key():
    """Control+J through XTest, as the user types it."""
    h.run("xdotool", "key", "ctrl+j")
