"""Drives the real program for integration tests: starts it through
WebKitWebDriver (test build, --automation), talks W3C WebDriver over HTTP and
reads the page state of each window."""

import json
import os
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

BINARY = os.environ.get("ORVIK_BINARY", "")
DRIVER = os.environ.get("ORVIK_WEBDRIVER", "/usr/bin/WebKitWebDriver")
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


def program_pids(parent=None):
    """Running instances of the program; only the children of `parent` (the
    driver that started them) when given, so other runs on the machine do not
    count."""
    argv = ["pgrep", "-x", "orvik-ai"] + (["-P", str(parent)] if parent else [])
    out = subprocess.run(argv, capture_output=True, text=True).stdout
    return [int(p) for p in out.split()]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def recording_browser():
    """An xdg-open of our own that records the addresses the program opens: the
    environment that puts it first on PATH, and the file it appends them to."""
    bin_dir = tempfile.mkdtemp(prefix="orvik-browser-")
    opened = os.path.join(bin_dir, "opened")
    with open(os.path.join(bin_dir, "xdg-open"), "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{opened}"\n')
    os.chmod(os.path.join(bin_dir, "xdg-open"), 0o755)
    return {"PATH": bin_dir + os.pathsep + os.environ["PATH"]}, opened


class ChildProcess:
    """A process a test starts in `start()` (which sets `process`) and that leaving its
    `with` block stops: terminated, then killed if it will not go."""

    process = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        if self.process:
            stop_process(self.process)


def stop_process(process, timeout=10):
    """Terminates `process`, then kills it if it will not go."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def wait_for(predicate, timeout=15.0, interval=0.1, what="condition"):
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        last = predicate()
        if last:
            return last
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {what} (last: {last!r}){App.stderr_of_running()}")


class WebDriverError(Exception):
    pass


class App:
    """One run of the program under WebDriver, with its own data folders."""

    def __init__(self, home=None, extra_env=None, keep_home=False, binary=None):
        self.home = home or tempfile.mkdtemp(prefix="orvik-app-")
        self.binary = binary or BINARY
        self.keep_home = keep_home
        self.env = dict(os.environ)
        self.env.update({
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
        })
        if extra_env:
            self.env.update(extra_env)
        self.port = free_port()
        self.session = None
        self.driver = None
        self.stderr_path = os.path.join(self.home, "driver.stderr")

    # The runs started and not stopped yet, whose output a failed wait shows.
    running = []

    @classmethod
    def stderr_of_running(cls, lines=30):
        """The last lines the running programs (and their drivers) wrote to stderr, for a
        failure message: a wait that timed out often has its reason there."""
        out = ""
        for app in cls.running:
            try:
                with open(app.stderr_path, errors="replace") as f:
                    tail = f.read().splitlines()[-lines:]
            except OSError:
                continue
            if tail:
                out += f"\n--- stderr of the program under test, last {len(tail)} lines:\n" + "\n".join(tail)
        return out

    @property
    def data_dir(self):
        return os.path.join(self.env["XDG_DATA_HOME"], "ai.orvik.desktop")

    @property
    def store_path(self):
        return os.path.join(self.data_dir, "store.json")

    def write_store(self, obj_or_text):
        os.makedirs(self.data_dir, exist_ok=True)
        text = obj_or_text if isinstance(obj_or_text, str) else json.dumps(obj_or_text)
        with open(self.store_path, "w") as f:
            f.write(text)

    def read_store(self):
        with open(self.store_path) as f:
            return json.load(f)

    # -- WebDriver plumbing
    def _call(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as r:
                return json.loads(r.read() or b"null").get("value")
        except urllib.error.HTTPError as e:
            raise WebDriverError(e.read().decode(errors="replace")) from None

    def start(self):
        with open(self.stderr_path, "w") as err:
            self.driver = subprocess.Popen([DRIVER, f"--port={self.port}"], env=self.env,
                                           stdout=subprocess.DEVNULL, stderr=err)
        wait_for(lambda: self._alive(), what="WebDriver to listen")
        caps = {"capabilities": {"alwaysMatch": {
            "browserName": "orvik-ai",
            "webkitgtk:browserOptions": {"binary": self.binary, "args": ["--automation"]},
        }}}
        App.running.append(self)
        value = self._call("POST", "/session", caps)
        self.session = value["sessionId"]
        return self

    def _alive(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=0.2):
                return True
        except OSError:
            return False

    def _end_driver(self):
        if self in App.running:
            App.running.remove(self)
        stop_process(self.driver)
        self.driver = None

    def stop(self):
        if self.session:
            try:
                self._call("DELETE", f"/session/{self.session}", timeout=15)
            except Exception:
                pass
            self.session = None
        # The program quits with its session; wait so the next run can grab Ctrl+J.
        if self.driver:
            driver = self.driver.pid
            wait_for(lambda: not program_pids(driver), timeout=15, what="the program to exit")
            self._end_driver()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def handles(self):
        return self._call("GET", f"/session/{self.session}/window/handles")

    def switch(self, handle):
        self._call("POST", f"/session/{self.session}/window", {"handle": handle})

    def execute(self, script, *args):
        return self._call("POST", f"/session/{self.session}/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        return self._call("POST", f"/session/{self.session}/execute/async", {"script": script, "args": list(args)})

    def invoke(self, cmd, args=None):
        """Calls a command through the page's bridge; answers {"ok": value} or {"error": text}."""
        return self.execute_async(
            "const done = arguments[arguments.length - 1];"
            "window.orvik.invoke(arguments[0], arguments[1])"
            ".then(v => done({ok: v === undefined ? null : v}), e => done({error: String(e && e.message || e)}));",
            cmd, args or {})

    def label(self):
        return self.execute("return window.__orvikLabel || null;")

    def windows_by_label(self):
        """Maps each window label to its WebDriver handle."""
        out = {}
        for h in self.handles():
            self.switch(h)
            wait_for(lambda: self._bridge_ready(), what="the page's bridge")
            label = self.invoke("window.label").get("ok")
            out[label] = h
        return out

    def _bridge_ready(self):
        # While the page is still being set up the driver can answer a script
        # with "unknown error"; that is a page not ready yet.
        try:
            return self.execute("return !!(window.orvik && window.orvik.invoke);")
        except WebDriverError as e:
            if '"unknown error"' in str(e):
                return False
            raise

    # -- elements of the current page, clicked as a user clicks (real pointer events)
    def find(self, selector, using="css selector"):
        """The element's WebDriver id, or None while the page does not show it."""
        try:
            value = self._call("POST", f"/session/{self.session}/element", {"using": using, "value": selector})
        except WebDriverError:
            return None
        return value[ELEMENT]

    def click(self, selector, using="css selector", timeout=15):
        element = wait_for(lambda: self.find(selector, using), timeout=timeout, what=f"the element {selector}")
        self._call("POST", f"/session/{self.session}/element/{element}/click", {})

    def click_button(self, text, within="", timeout=15):
        """Clicks the button whose text is exactly `text` (inside the CSS-free XPath prefix `within`)."""
        self.click(f"{within}//button[normalize-space()='{text}']", "xpath", timeout)

    def screenshot(self, name, title=None):
        """Writes the program's window with this title (else the whole screen) to the test output folder."""
        ids = x_window_ids(title) if title else []
        return screenshot(name, x_geometry(ids[0]) if ids else (0, 0) + screen_size())

    def record_events(self, names):
        """Starts recording the named events in the current page."""
        self.execute(
            "window.__rec = window.__rec || [];"
            "for (const n of arguments[0]) window.orvik.listen(n, p => window.__rec.push([n, p]));", names)

    def recorded(self):
        return self.execute("return window.__rec || [];")


class Attached(App):
    """A WebDriver session on a program we started ourselves with --automation and
    WEBKIT_INSPECTOR_SERVER set to `address` ("127.0.0.1:PORT"): the program is not the
    driver's, so a relaunch (a new image in the same process) can be attached to again."""

    def __init__(self, address):
        super().__init__()
        self.address = address

    def start(self):
        with open(self.stderr_path, "w") as err:
            self.driver = subprocess.Popen([DRIVER, f"--port={self.port}", f"--target={self.address}"],
                                           env=self.env, stdout=subprocess.DEVNULL, stderr=err)
        wait_for(lambda: self._alive(), what="WebDriver to listen")
        App.running.append(self)
        # The program's inspector server may still be starting.
        value = wait_for(lambda: self._try_session(), timeout=20, what=f"a session on {self.address}")
        self.session = value["sessionId"]
        return self

    def _try_session(self):
        try:
            return self._call("POST", "/session", {"capabilities": {"alwaysMatch": {"browserName": "orvik-ai"}}})
        except (WebDriverError, OSError):
            return None

    def detach(self):
        """Leaves the program running: the driver goes without ending the session."""
        if self.driver:
            self._end_driver()
        self.session = None

    def stop(self):
        self.detach()


def x_windows():
    """Top-level X windows of the program: {title: (mapped, x, y, w, h)}."""
    out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    return out


def run(*argv, **kw):
    return subprocess.run(list(argv), capture_output=True, text=True, **kw)


def x_window_ids(title):
    """X ids of top-level client windows with exactly this title."""
    out = run("xdotool", "search", "--onlyvisible", "--name", f"^{title}$").stdout.split()
    return [int(w) for w in out]


def x_any_window_ids(title):
    out = run("xdotool", "search", "--name", f"^{title}$").stdout.split()
    return [int(w) for w in out]


def x_geometry(wid):
    """(x, y, width, height, map_state) of a client window in root coordinates."""
    info = run("xwininfo", "-id", str(wid)).stdout
    vals = {}
    for line in info.splitlines():
        line = line.strip()
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height", "Map State"):
            if line.startswith(key + ":"):
                vals[key] = line.split(":", 1)[1].strip()
    return (int(vals["Absolute upper-left X"]), int(vals["Absolute upper-left Y"]),
            int(vals["Width"]), int(vals["Height"]), vals["Map State"])


def x_active_window():
    out = run("xdotool", "getactivewindow").stdout.strip()
    return int(out) if out else None


def screen_size():
    out = run("xdpyinfo").stdout
    for line in out.splitlines():
        if "dimensions:" in line:
            w, h = line.split()[1].split("x")
            return int(w), int(h)
    raise AssertionError("no screen size")


# -- What the screen shows

XSHOT = os.path.join(os.environ.get("ORVIK_BUILD_DIR", ""), "tests", "fixtures", "orvik-xshot")


def output_dir():
    """The test output folder: screenshots for a person to look at."""
    path = os.environ.get("ORVIK_TEST_OUTPUT") or os.path.join(os.environ.get("ORVIK_BUILD_DIR", "/tmp"), "test-output")
    os.makedirs(path, exist_ok=True)
    return path


def screenshot(name, geometry):
    """Writes the screen area of `geometry` (x, y, w, h, ...) to NAME.png in the output folder; answers the path."""
    path = os.path.join(output_dir(), name + ".png")
    x, y, w, hgt = geometry[:4]
    r = run(XSHOT, path, str(x), str(y), str(w), str(hgt))
    if r.returncode != 0:
        raise AssertionError(f"screenshot {name}: {r.stderr}")
    return path


def png_pixels(path):
    """Decodes an 8-bit RGB or RGBA PNG without interlacing: (width, height, rows of (r, g, b) tuples)."""
    import struct
    import zlib
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, (depth, colour, interlace)
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return width, height, rows
