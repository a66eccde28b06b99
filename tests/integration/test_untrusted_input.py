"""Bytes from outside the program (the store file, page scripts, other
applications' windows, the service) must neither end it nor reach what they
must not: each case is an attack that once worked against the real program."""

import glob
import http.server
import os
import threading
import unittest

import orvik_harness as h
from test_desktop import Summon
from test_panel import SERVICE, SERVICE_PORT, Service

WELCOME = "Welcome to Orvik AI"


class DamagedStore(unittest.TestCase):
    def test_a_store_nested_too_deep_is_moved_aside_and_the_program_starts(self):
        app = h.App()
        deep = '{"x":' + "[" * 100000 + "]" * 100000 + "}"
        app.write_store(deep)
        with app:
            labels = app.windows_by_label()
            self.assertEqual(set(labels), {"main", "welcome", "settings"})
            aside = glob.glob(app.store_path + ".corrupt-*")
            self.assertEqual(len(aside), 1)
            with open(aside[0]) as f:
                self.assertEqual(f.read(), deep)
            # Nothing was loaded, so this is a first start; the first save then works.
            h.wait_for(lambda: h.x_window_ids(WELCOME), what="the welcome window")
            app.switch(labels["settings"])
            self.assertEqual(app.invoke("store.set", {"key": "themePreference", "value": "dark"}), {"ok": None})
            h.wait_for(lambda: os.path.exists(app.store_path) and
                       app.read_store().get("themePreference") == "dark", what="the first save")
            # A message nested as deep is refused by the bridge rather than stored.
            refused = app.execute_async(
                "const done = arguments[arguments.length - 1];"
                "let v = 1; for (let i = 0; i < 5000; i++) v = [v];"
                "window.orvik.invoke('store.set', {key: 'deep', value: v})"
                ".then(() => done('accepted'), e => done(String(e && e.message || e)));")
            self.assertIn("invalid bridge message", refused)


def namespaces(pid):
    out = {}
    for ns in ("pid", "net", "mnt"):
        try:
            out[ns] = os.readlink(f"/proc/{pid}/ns/{ns}")
        except OSError:
            out[ns] = None
    return out


def web_processes(program):
    """The program's web content processes: descendants named WebKitWebProcess."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(ppid, []).append((int(entry), name))
    found, todo = [], [program]
    while todo:
        for pid, name in children.get(todo.pop(), []):
            todo.append(pid)
            if name.startswith("WebKitWebProc"):  # comm is cut to 15 bytes
                found.append(pid)
    return found


# Runs the program where no user namespace can be made and it holds no
# capabilities: bubblewrap then fails as it does on a system with them off.
NO_NAMESPACES = """#!/bin/sh
exec unshare --user --map-root-user sh -c \
  'echo 0 > /proc/sys/user/max_user_namespaces && exec setpriv --bounding-set=-all --inh-caps=-all "$0" "$@"' \
  "%s" "$@"
"""


class WebSandbox(unittest.TestCase):
    def test_the_web_process_runs_in_namespaces_of_its_own(self):
        app = h.App()
        with app:
            app.windows_by_label()
            program = h.program_pids(app.driver.pid)[0]
            web = h.wait_for(lambda: web_processes(program), what="the web process")
            self.assertEqual(len(web), 1, "the three windows share one web process")
            inside, outside = namespaces(web[0]), namespaces(program)
            for ns in ("pid", "net", "mnt"):
                self.assertNotEqual(inside[ns], outside[ns], ns)

    def test_without_user_namespaces_the_program_says_so_and_runs_unsandboxed(self):
        app = h.App()
        wrapper = os.path.join(app.home, "orvik-no-namespaces")
        with open(wrapper, "w") as f:
            f.write(NO_NAMESPACES % h.BINARY)
        os.chmod(wrapper, 0o755)
        app.binary = wrapper
        with app:
            labels = app.windows_by_label()
            self.assertEqual(set(labels), {"main", "welcome", "settings"})
            program = h.program_pids(app.driver.pid)[0]
            web = web_processes(program)
            self.assertTrue(web)
            self.assertEqual(namespaces(web[0])["net"], namespaces(program)["net"])
            with open(app.stderr_path) as f:
                self.assertIn("runs without WebKit's sandbox", f.read())


class SubframeCalls(unittest.TestCase):
    def test_only_the_top_frame_reaches_the_bridge(self):
        with h.App() as app:
            app.switch(app.windows_by_label()["main"])
            # A frame of the page's own origin is the most a subframe could be:
            # neither the native handler nor the relay exists in it.
            seen = app.execute(
                "const frame = document.createElement('iframe');"
                "document.body.appendChild(frame);"
                "const w = frame.contentWindow;"
                "const call = new w.CustomEvent('orvik-call', {cancelable: true,"
                "  detail: JSON.stringify({id: 1, cmd: 'window.label', args: {}})});"
                "const seen = {"
                "  handler: !!(w.webkit && w.webkit.messageHandlers && w.webkit.messageHandlers.orvik),"
                "  relay: !w.document.dispatchEvent(call),"
                "  topHandler: !!(window.webkit && window.webkit.messageHandlers &&"
                "    window.webkit.messageHandlers.orvik)};"
                "frame.remove(); return seen;")
            self.assertEqual(seen, {"handler": False, "relay": False, "topHandler": False})
            self.assertEqual(app.invoke("window.label"), {"ok": "main"})


class Screenshots(unittest.TestCase):
    NOT_OURS = "Only a screenshot that the program wrote can be read"

    def test_only_the_programs_own_screenshots_are_read_and_deleted(self):
        app = h.App()
        shots = os.path.join(app.data_dir, "screenshots")
        os.makedirs(shots)
        stale = os.path.join(shots, "window-42.png")
        with open(stale, "wb") as f:
            f.write(b"left by an earlier run")
        secret = os.path.join(app.home, "id_ed25519")
        with open(secret, "w") as f:
            f.write("PRIVATE KEY")
        with app:
            app.switch(app.windows_by_label()["main"])
            self.assertFalse(os.path.exists(stale), "the folder is swept at start")
            os.symlink(secret, os.path.join(shots, "window-1.png"))
            os.mkfifo(os.path.join(shots, "window-2.png"))
            for path in (secret, os.path.join(shots, "..", "..", "..", "id_ed25519"),
                         os.path.join(shots, "window-1.png"), os.path.join(shots, "window-2.png"), "/dev/zero"):
                with self.subTest(path=path):
                    self.assertEqual(app.invoke("read_screenshot_as_base64", {"path": path}), {"error": self.NOT_OURS})
            with open(secret) as f:
                self.assertEqual(f.read(), "PRIVATE KEY")
            self.assertTrue(os.path.islink(os.path.join(shots, "window-1.png")))
            # A file the program could have written is read and then removed.
            own = os.path.join(shots, "window-3.png")
            with open(own, "wb") as f:
                f.write(b"abc")
            self.assertEqual(app.invoke("read_screenshot_as_base64", {"path": own}), {"ok": "YWJj"})
            self.assertFalse(os.path.exists(own))
            # Only the window the last capture named may be captured; nothing was captured yet.
            wid = str(h.x_window_ids(WELCOME)[0]) if h.x_window_ids(WELCOME) else "4194305"
            self.assertEqual(app.invoke("window.screenshot", {"windowId": wid}),
                             {"error": "Only the window of the last capture can be captured"})


class NumbersFromThePage(unittest.TestCase):
    def test_numbers_out_of_range_are_refused_before_becoming_integers(self):
        with h.App() as app:
            app.switch(app.windows_by_label()["main"])
            for width, height in ((1e300, 100), (100, -1e300), (40000, 100), (0.5, 100)):
                with self.subTest(size=(width, height)):
                    answer = app.invoke("resize_window", {"width": width, "height": height})
                    self.assertIn("invalid window size", answer.get("error", ""))
            self.assertEqual(app.invoke("resize_window", {"width": 420.5, "height": 300}), {"ok": None})
            for code in (1e300, -1, 256, 1.5):
                with self.subTest(code=code):
                    self.assertEqual(app.invoke("process.exit", {"code": code}),
                                     {"error": "the exit code must be a whole number from 0 to 255"})
            self.assertEqual(app.invoke("app.version"), {"ok": "0.1.4"}, "the program is still running")


FETCH = ("const done = arguments[arguments.length - 1];"
         "window.orvik.invoke('http.fetch', arguments[0])"
         ".then(v => done({ok: v}), e => done({error: String(e && e.message || e)}));")


class HttpFacility(unittest.TestCase):
    def test_framing_and_routing_headers_are_refused_before_anything_is_sent(self):
        with Service() as service, h.App() as app:
            app.switch(app.windows_by_label()["main"])
            # A second request smuggled in the body of the first, framed by forged headers.
            smuggled = "GET /__test/reset HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
            for name, value in (("Host", "127.0.0.1:18787"), ("Content-Length", "0"),
                                ("Transfer-Encoding", "chunked"), ("Connection", "keep-alive"),
                                ("Keep-Alive", "timeout=5"), ("TE", "trailers"), ("Trailer", "X"),
                                ("Upgrade", "h2c"), ("Expect", "100-continue"),
                                ("Proxy-Authorization", "x"), ("Sec-Fetch-Site", "none")):
                with self.subTest(header=name):
                    answer = app.execute_async(FETCH, {"url": SERVICE + "/api/presets", "method": "POST",
                                                       "headers": {name: value, "Content-Type": "text/plain"},
                                                       "body": smuggled})
                    self.assertIn(f"the HTTP header {name} cannot be set by the page", answer.get("error", ""))
            # The program's own reads of the presets (Settings reads them when shown) are GETs.
            self.assertEqual([r for r in service.requests("/api/presets") if r["method"] != "GET"], [])
            self.assertEqual(service.requests("/__test/reset"), [])
            # The headers the page does use still pass.
            answer = app.execute_async(FETCH, {"url": SERVICE + "/api/presets",
                                               "headers": {"x-orvik-version": "0.1.4", "AuthCookies": "a; b"}})
            self.assertEqual(answer["ok"]["status"], 401)
            self.assertEqual(service.requests("/api/presets")[-1]["headers"]["authcookies"], "a; b")

    def test_a_response_beyond_the_buffer_limit_ends_in_an_error(self):
        with Service() as service, h.App() as app:
            app.switch(app.windows_by_label()["main"])
            service.script(responses={"/big": {"body": "x" * (17 << 20), "content_type": "text/plain"}})
            app.execute("window.__end = null; window.orvik.listen('http.body', p => {"
                        " if (p.error || p.done) window.__end = p; });")
            answer = app.execute_async(FETCH, {"url": SERVICE + "/big"})
            self.assertEqual(answer["ok"]["status"], 200)
            end = h.wait_for(lambda: app.execute("return window.__end;"), timeout=60, what="the end of the body")
            self.assertEqual(end.get("error"), "The response is larger than 16 MiB")

    def test_requests_in_flight_are_bounded(self):
        with Service() as service, h.App() as app:
            app.switch(app.windows_by_label()["main"])
            service.script(responses={"/hold": {"head_wait": "go", "repeat": True}})
            results = app.execute_async(
                "const done = arguments[arguments.length - 1];"
                "const settled = [];"
                "for (let i = 0; i < 24; i++) window.orvik.invoke('http.fetch', {url: arguments[0]})"
                "  .then(() => settled.push('ok'), e => settled.push(String(e && e.message || e)));"
                "setTimeout(() => done(settled), 1500);", SERVICE + "/hold")
            refused = [r for r in results if "too many HTTP requests in flight" in r]
            self.assertGreaterEqual(len(refused), 8, results)
            self.assertEqual(len(results), len(refused), "the rest wait for the service")
            service.call("POST", "/__test/release", {"gate": "go"})
            service.script(reset=True)
            h.wait_for(lambda: "ok" in app.execute_async(FETCH, {"url": SERVICE + "/api/me"}),
                       what="a request to go through once the held ones ended")


class LatinOneWindowClass(Summon):
    wm_class = "Caf\udce9"  # the byte 0xE9 alone in WM_CLASS: Latin-1, not UTF-8

    def test_the_summon_carries_a_replacement_character_and_the_program_runs_on(self):
        payload = self.summon()
        self.assertEqual(payload["name"], "Caf\ufffd")
        self.assertEqual(self.invoke("app.version"), {"ok": "0.1.4"})


class LatinOneHeaderHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b'{"id": "u1"}'
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("X-Note", "Caf\xe9")  # written as the single byte 0xE9
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class ServicePortServer(http.server.HTTPServer):
    # As the reference service's HTTP library binds: SO_REUSEPORT alone. Closed
    # connections then never keep the service from listening again after this test.
    allow_reuse_address = False
    allow_reuse_port = True


def bind_service_port():
    try:
        return ServicePortServer(("127.0.0.1", SERVICE_PORT), LatinOneHeaderHandler)
    except OSError:
        return None


class ServiceHeaders(unittest.TestCase):
    def test_a_header_that_is_not_utf8_reaches_the_page_repaired(self):
        server = h.wait_for(bind_service_port, timeout=10, what="the service port")
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        with h.App() as app:
            app.switch(app.windows_by_label()["main"])
            answer = app.execute_async(FETCH, {"url": SERVICE + "/api/me"})
            self.assertEqual(answer["ok"]["headers"]["x-note"], "Caf\ufffd")
            self.assertEqual(app.invoke("app.version"), {"ok": "0.1.4"}, "the program is still running")


if __name__ == "__main__":
    unittest.main()
