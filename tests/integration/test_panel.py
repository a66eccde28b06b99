"""The prompt panel in the real program against the reference service:
browser sign-in through the key exchange, a streamed quick question and a
follow-up, and keeping the credential through an offline start."""

import html.parser
import http.server
import json
import os
import select
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

import orvik_harness as h
from target_app import Target, enable_accessibility, summon_key

SERVICE_PORT = 18787
SERVICE = f"http://127.0.0.1:{SERVICE_PORT}"
DEVSERVICE = os.path.join(os.environ.get("ORVIK_BUILD_DIR", ""), "devservice", "orvik-devservice")
APP_ID = "ai.orvik.desktop"


class Service(h.ChildProcess):
    """The reference service on the port the test build talks to."""

    def __init__(self, state=None, args=(), port=SERVICE_PORT):
        self.state = state
        self.args = list(args)
        self.port = port

    def start(self):
        argv = [DEVSERVICE, "--port", str(self.port), "--test-control", "--quiet"] + self.args
        if self.state:
            argv += ["--state", self.state]
        self.process = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        if "listening on" not in line:
            raise AssertionError(f"the reference service did not start: {line!r}")
        return self

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}" + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as response:
            return json.loads(response.read() or b"null")

    def script(self, **body):
        return self.call("POST", "/__test/script", body)

    def requests(self, path):
        return self.call("GET", "/__test/requests?" + urllib.parse.urlencode({"path": path}))


class FormReader(html.parser.HTMLParser):
    """The sign-in page's form: its action, its fields and whether it has the approve button."""

    def __init__(self):
        super().__init__()
        self.action, self.fields, self.approve = None, {}, False
        self._select = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "form":
            self.action = a.get("action")
        elif tag == "input" and a.get("name"):
            self.fields[a["name"]] = a.get("value", "")
        elif tag == "select":
            self._select = a.get("name")
        elif tag == "option" and self._select and "selected" in a:
            self.fields[self._select] = a.get("value", "")
        elif tag == "button" and a.get("id") == "approve":
            self.approve = True


def approve_in_browser(url):
    """Does what the browser would: loads the sign-in page and presses its approve button."""
    with urllib.request.urlopen(url, timeout=10) as response:
        page = FormReader()
        page.feed(response.read().decode())
    assert page.approve and page.action, "the sign-in page has no approve form"
    data = urllib.parse.urlencode(page.fields).encode()
    with urllib.request.urlopen(urllib.parse.urljoin(url, page.action), data=data, timeout=10) as response:
        assert response.status == 200


def keyring_credential():
    return h.run("secret-tool", "lookup", "application", APP_ID, "key", "AuthCookies").stdout


def clear_credential():
    h.run("secret-tool", "clear", "application", APP_ID, "key", "AuthCookies")


def store_credential(value):
    """Files the credential as the program does (its schema name included), as an earlier run left it."""
    subprocess.run(["secret-tool", "store", "--label=Orvik AI sign-in", "xdg:schema", f"{APP_ID}.Credential",
                    "application", APP_ID, "key", "AuthCookies"], input=value, text=True, check=True)


class Panel:
    """The panel's page, driven through the page itself (the window stays hidden without a summon)."""

    def __init__(self, app):
        self.app = app
        app.switch(app.windows_by_label()["main"])

    def view(self):
        try:
            return self.app.execute(
                "const v = document.querySelector('[data-panel-view]');"
                "return v ? v.getAttribute('data-panel-view') : null;")
        except h.WebDriverError as e:
            # The driver answers "unknown error" while the page is busy (being set up, or
            # holding the pointer); the next look tells.
            if '"unknown error"' in str(e):
                return None
            raise

    def wait_view(self, name, timeout=20):
        seen = []
        try:
            h.wait_for(lambda: seen.append(self.view()) or seen[-1] == name, timeout=timeout, what=f"the {name} view")
        except AssertionError:
            raise AssertionError(f"the {name} view did not show; last seen: {seen[-1] if seen else None}") from None

    def click(self, selector):
        self.app.execute("document.querySelector(arguments[0]).click();", selector)

    def click_text(self, selector, text):
        self.app.execute(
            "const e = [...document.querySelectorAll(arguments[0])].find(e => e.textContent.trim() === arguments[1]);"
            "if (!e) throw new Error('no ' + arguments[1]); e.click();", selector, text)

    def click_with_the_mouse(self, selector, text):
        """A click from the user's own mouse, which the URL opener waits for (a page's
        script cannot open an address); the panel is summoned first to be clicked on."""
        if not h.x_window_ids("Orvik AI"):
            summon_key()
        panel_id = h.wait_for(lambda: h.x_window_ids("Orvik AI"), what="the panel on screen")[0]
        x, y = h.x_geometry(panel_id)[:2]
        rect = self.app.execute(
            "const e = [...document.querySelectorAll(arguments[0])].find(e => e.textContent.trim() === arguments[1]);"
            "if (!e) throw new Error('no ' + arguments[1]);"
            "const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];", selector, text)
        h.run("xdotool", "mousemove", "--sync", str(round(x + rect[0])), str(round(y + rect[1])), "click", "1")

    def send(self, prompt):
        """Types the prompt (an input event, as typing gives) and presses Enter in the prompt box."""
        self.app.execute(
            "const box = document.querySelector('textarea[aria-label=\"Prompt\"]'); box.focus();"
            "Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, arguments[0]);"
            "box.dispatchEvent(new Event('input', {bubbles: true}));"
            "box.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true, cancelable: true}));",
            prompt)

    def answer_text(self):
        return self.app.execute("const a = document.querySelector('[data-answer]'); return a ? a.textContent.trim() : null;")

    def answer_html(self):
        return self.app.execute("const a = document.querySelector('[data-answer]'); return a ? a.innerHTML : null;")

    def generating(self):
        return self.app.execute("return !!document.querySelector('button[aria-label=\"Stop\"]');")

    def click_selector_with_the_mouse(self, selector):
        """A real click of the pointer on the first element the selector finds."""
        panel_id = h.wait_for(lambda: h.x_window_ids("Orvik AI"), what="the panel on screen")[0]
        x, y = h.x_geometry(panel_id)[:2]
        rect = self.app.execute(
            "const e = document.querySelector(arguments[0]); if (!e) throw new Error('no ' + arguments[0]);"
            "const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];", selector)
        h.run("xdotool", "mousemove", "--sync", str(round(x + rect[0])), str(round(y + rect[1])), "click", "1")


def completed_app(extra_env=None):
    app = h.App(extra_env=extra_env)
    app.write_store({"welcomeCompleted": True})
    return app


class PanelTest(unittest.TestCase):
    def setUp(self):
        # The keyring outlives each run of the program within the session.
        clear_credential()
        # Accessibility granted, as the panel needs before it shows anything else.
        enable_accessibility(True)


class SignInAndAsk(PanelTest):
    def test_sign_in_through_the_key_exchange_then_a_streamed_question_and_a_follow_up(self):
        # A browser of our own: it records the address the program opens.
        browser_env, opened = h.recording_browser()
        app = completed_app(browser_env)

        with Service() as service, app:
            panel = Panel(app)
            panel.wait_view("sign-in")
            self.assertEqual(keyring_credential(), "")

            panel.click_with_the_mouse("button", "Login")
            url = h.wait_for(lambda: os.path.exists(opened) and open(opened).read().strip(), what="the browser")
            self.assertRegex(url, rf"^{SERVICE}/obtain-login-token\?key=[0-9a-f]{{8}}-[0-9a-f]{{4}}-4[0-9a-f]{{3}}-"
                                  r"[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
            panel.wait_view("waiting")
            approve_in_browser(url)
            panel.wait_view("prompt", timeout=15)

            credential = keyring_credential()
            self.assertRegex(credential, r"^\S+; \S+$")
            key = url.split("key=")[1]
            polls = service.requests("/api/exchange-key")
            self.assertTrue(polls)
            for poll in polls:
                self.assertEqual(poll["query"], {"key": key})
                self.assertEqual(poll["headers"].get("x-orvik-version"), "0.1.4")
                self.assertNotIn("authcookies", poll["headers"])

            service.script(responses={"/api/generate": [
                {"chunks": ["Streaming ", {"wait": "rest"}, "**answer**, part two."]},
                {"chunks": ["A follow", "-up answer."], "delay_ms": 20},
            ]})
            panel.click("[data-picker='action'] > button")
            panel.click_text("[role='menuitem']", "Quick Question")
            panel.send("What is Orvik?")
            # The first chunk shows while the rest of the answer is still held by the service.
            h.wait_for(lambda: panel.answer_text() == "Streaming", what="the first chunk")
            self.assertTrue(panel.generating())
            service.call("POST", "/__test/release", {"gate": "rest"})
            h.wait_for(lambda: not panel.generating(), what="the end of the answer")
            self.assertEqual(panel.answer_html(), "<p>Streaming <strong>answer</strong>, part two.</p>\n")

            panel.send("And then?")
            h.wait_for(lambda: panel.answer_text() == "A follow-up answer." and not panel.generating(),
                       what="the follow-up answer")

            first, second = [json.loads(r["body"]) for r in service.requests("/api/generate")]
            self.assertEqual((first["prompt"], first["mode"], first["model"], first["history"]),
                             ("What is Orvik?", "quick-question", "auto", []))
            # Summoned for the click on "Login" with no application in front.
            self.assertEqual(first["context"], {"selectedText": None, "appName": "Unknown"})
            self.assertEqual([(e["prompt"], e["answer"]) for e in second["history"]],
                             [("What is Orvik?", "Streaming **answer**, part two.")])
            for request in service.requests("/api/generate"):
                self.assertEqual(request["headers"].get("authcookies"), credential)
                self.assertEqual(request["headers"].get("x-orvik-version"), "0.1.4")
                self.assertEqual(request["headers"].get("content-type"), "application/json")
            h.wait_for(lambda: [e["prompt"] for e in app.read_store().get("promptHistory", [])]
                       == ["And then?", "What is Orvik?"], what="the prompt history in store.json")


class PasswordField(PanelTest):
    def test_the_panel_says_a_password_entry_is_left_alone_and_answers_in_itself(self):
        enable_accessibility(True)
        with Service() as service:
            session = service.call("POST", "/__test/session", {"email": "password@example.org"})
            store_credential(session["credential"])
            with completed_app() as app:
                panel = Panel(app)
                panel.wait_view("prompt")
                target = Target()
                self.addCleanup(target.close)
                target.set_text("entry", "hunter2secret")
                target.command("hidden entry 1")
                target.command("select entry 0 13")
                target.activate()
                summon_key()
                h.wait_for(lambda: "Password fields are left alone" in app.execute("return document.body.innerText;"),
                           what="the panel to say why")
                app.screenshot("panel-password-field", "Orvik AI")
                service.script(responses={"/api/generate": [{"chunks": ["Use a password manager."]}]})
                panel.send("What goes here?")
                h.wait_for(lambda: panel.answer_text() == "Use a password manager." and not panel.generating(),
                           what="the answer in the panel")
                [request] = service.requests("/api/generate")
                body = json.loads(request["body"])
                self.assertEqual(body["mode"], "quick-question")
                self.assertEqual(body["context"], {"selectedText": None, "appName": "OrvikTarget"})
                self.assertEqual(target.text_of("entry"), "hunter2secret")


class OfflineStart(PanelTest):
    def test_a_stored_credential_survives_an_unreachable_service_and_the_account_loads_when_it_returns(self):
        state = os.path.join(tempfile.mkdtemp(prefix="orvik-service-"), "sessions.sqlite")
        with Service(state) as service:
            session = service.call("POST", "/__test/session", {"email": "offline@example.org"})
        store_credential(session["credential"])

        with completed_app() as app:
            panel = Panel(app)
            panel.wait_view("prompt")
            self.assertEqual(keyring_credential(), session["credential"])
            self.assertNotIn("user", app.read_store() if os.path.exists(app.store_path) else {})

            with Service(state) as service:
                # The first retry comes 5 s after the failed start, with no action of the user.
                h.wait_for(lambda: service.requests("/api/me"), timeout=40, what="the account fetch")
                h.wait_for(lambda: app.read_store().get("user", {}).get("email") == "offline@example.org",
                           what="the account record in store.json")
                self.assertEqual(service.requests("/api/me")[0]["headers"].get("authcookies"), session["credential"])
                self.assertEqual(panel.view(), "prompt")
                self.assertEqual(keyring_credential(), session["credential"])

    def test_a_rejected_credential_is_cleared_at_start(self):
        store_credential("unknown-auth; unknown-refresh")
        with Service() as service, completed_app() as app:
            panel = Panel(app)
            panel.wait_view("sign-in")
            h.wait_for(lambda: keyring_credential() == "", what="the credential to be cleared")
            self.assertEqual([r["headers"].get("authcookies") for r in service.requests("/api/me")],
                             ["unknown-auth; unknown-refresh"])


def prompt_text(app):
    return app.execute("return document.querySelector('textarea[aria-label=\"Prompt\"]').value;")


def focused_label(app):
    return app.execute("const e = document.activeElement; return e && (e.getAttribute('aria-label') || e.textContent.trim());")


def type_keys(text):
    """Types into whatever has the X input focus, key by key, as a user does."""
    h.run("xdotool", "type", "--delay", "40", text)


class OverTheTarget(PanelTest):
    """The panel summoned over the fixture app, signed in on a session the service knows."""

    def setUp(self):
        super().setUp()
        self.state = os.path.join(tempfile.mkdtemp(prefix="orvik-service-"), "sessions.sqlite")
        with Service(self.state) as service:
            session = service.call("POST", "/__test/session", {"email": "ada@example.org"})
        store_credential(session["credential"])
        # The app's accessibility tree tells the panel the focus is in a field (insert mode).
        enable_accessibility(True)
        self.target = Target(y=300)
        self.addCleanup(self.target.close)

    def summon(self, app):
        panel = Panel(app)
        panel.wait_view("prompt")
        self.target.activate()
        # A focus change the program sees: the entry took the focus before the program started.
        self.target.command("focus textview")
        self.target.command("caret entry 0")
        summon_key()
        h.wait_for(lambda: h.x_window_ids("Orvik AI"), what="the panel on screen")
        h.wait_for(lambda: focused_label(app) == "Prompt", what="the prompt box to take the focus")
        return panel


class ServiceAway(OverTheTarget):
    def test_a_question_nobody_answers_names_the_service_keeps_the_prompt_and_enter_asks_again(self):
        with completed_app() as app:
            panel = self.summon(app)
            type_keys("Are you there?")
            h.run("xdotool", "key", "Return")
            where = f"127.0.0.1:{SERVICE_PORT}"
            error = "return (document.querySelector('[data-error]') || {}).textContent || null;"
            h.wait_for(lambda: app.execute(error) == f"Cannot reach the Orvik AI service at {where}",
                       what="the error naming the service")
            self.assertEqual(prompt_text(app), "Are you there?")
            self.assertFalse(panel.generating())
            # The whole message is on screen, not cut by the bottom bar.
            self.assertTrue(app.execute("const e = document.querySelector('[data-error]'); return e.scrollWidth <= e.clientWidth;"))
            app.screenshot("panel-service-unreachable", "Orvik AI")

            with Service(self.state) as service:
                service.script(responses={"/api/generate": [{"chunks": ["Here ", {"wait": "rest"}, "now."]}]})
                # The focus never left the prompt box: Enter is the second try.
                h.run("xdotool", "key", "Return")
                h.wait_for(lambda: service.requests("/api/generate"), what="the second try to reach the service")
                h.wait_for(lambda: app.execute(error) is None, what="the error to go once the service answered")
                # An insert's answer is not shown while it streams; a line says it is coming.
                writing = "return (document.querySelector('[data-writing]') || {}).textContent || null;"
                h.wait_for(lambda: app.execute(writing) == "Writing the answer\u2026", what="the writing line")
                app.screenshot("panel-insert-writing", "Orvik AI")
                service.call("POST", "/__test/release", {"gate": "rest"})
                h.wait_for(lambda: "Here now." in self.target.text_of("entry") + self.target.text_of("textview"),
                           what="the answer inserted into the target")
                self.assertEqual(json.loads(service.requests("/api/generate")[0]["body"])["prompt"], "Are you there?")


class PickerChoice(OverTheTarget):
    def test_after_a_choice_with_the_mouse_enter_sends_instead_of_reopening_the_picker(self):
        with Service(self.state) as service, completed_app() as app:
            service.script(responses={"/api/generate": [{"chunks": ["Sent."]}]})
            panel = self.summon(app)
            type_keys("Hello")
            panel.click_with_the_mouse("[data-picker='model'] > button", "Auto")
            h.wait_for(lambda: app.execute("return !!document.querySelector('[role=menu]');"), what="the menu")
            # Without a compositor the menu opens over the panel and its list scrolls: scrolled to
            # the entry, as the user's wheel would.
            app.execute("[...document.querySelectorAll('[role=menuitem]')].find(e => e.textContent.trim() === "
                        "'GPT-4.1 Mini').scrollIntoView({block: 'nearest'});")
            panel.click_with_the_mouse("[role='menuitem']", "GPT-4.1 Mini")
            h.wait_for(lambda: focused_label(app) == "Prompt", what="the focus back in the prompt box")
            h.run("xdotool", "key", "Return")
            h.wait_for(lambda: service.requests("/api/generate"), what="Enter to send the prompt")
            self.assertFalse(app.execute("return !!document.querySelector('[role=menu]');"))
            body = json.loads(service.requests("/api/generate")[0]["body"])
            self.assertEqual((body["prompt"], body["model"]), ("Hello", "gpt-4.1-mini"))


class PressAcrossAViewChange(OverTheTarget):
    def test_a_press_on_one_view_released_on_the_next_clicks_nothing(self):
        """The user presses in the prompt view; the program signs out while the button is
        down; the release lands on the sign-in view's "Login": no sign-in starts."""
        browser_env, opened = h.recording_browser()
        with Service(self.state), completed_app(browser_env) as app:
            panel = self.summon(app)
            x, y = h.x_geometry(h.x_window_ids("Orvik AI")[0])[:2]
            box = app.execute("const r = document.querySelector('textarea[aria-label=\"Prompt\"]')"
                              ".getBoundingClientRect(); return [r.x + 20, r.y + r.height / 2];")
            h.run("xdotool", "mousemove", "--sync", str(round(x + box[0])), str(round(y + box[1])), "mousedown", "1")
            try:
                self.assertEqual(app.invoke("event.broadcast", {"event": "request_logout"}), {"ok": None})
                panel.wait_view("sign-in")
                login = app.execute(
                    "const e = [...document.querySelectorAll('button')].find(e => e.textContent.trim() === 'Login');"
                    "const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];")
                x, y = h.x_geometry(h.x_window_ids("Orvik AI")[0])[:2]
                h.run("xdotool", "mousemove", "--sync", str(round(x + login[0])), str(round(y + login[1])))
                self.assertEqual(app.execute("const e = document.elementFromPoint(arguments[0], arguments[1]);"
                                             "return e && e.closest('button') ? e.closest('button').textContent.trim()"
                                             " : null;", *login), "Login", "the release lands on Login")
            finally:
                h.run("xdotool", "mouseup", "1")
            time.sleep(1)
            self.assertFalse(os.path.exists(opened) and open(opened).read().strip(), "no browser was opened")
            self.assertEqual(panel.view(), "sign-in")
            # A whole click on the same button still signs in.
            panel.click_with_the_mouse("button", "Login")
            h.wait_for(lambda: os.path.exists(opened) and open(opened).read().strip(), what="the browser")
            panel.wait_view("waiting")


class SlowModel:
    """A language model server of the kind the reference service forwards to: it streams
    `words` as server-sent events, then holds the stream open and notes when its client
    (the reference service) hangs up."""

    def __init__(self, words=()):
        self.requests = 0
        self.hung_up = threading.Event()
        model = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_POST(self):
                self.rfile.read(int(self.headers.get("Content-Length", 0)))
                model.requests += 1
                self.send_response(200)
                self.send_header("Content-Type", "text/event-stream")
                self.end_headers()
                for word in words:
                    event = {"choices": [{"delta": {"content": word}}]}
                    self.wfile.write(f"data: {json.dumps(event)}\n\n".encode())
                self.wfile.flush()
                # Thinking forever; the client's end of the connection closing is what ends it.
                deadline = time.monotonic() + 60
                while time.monotonic() < deadline:
                    readable, _, _ = select.select([self.connection], [], [], 0.1)
                    if readable and self.connection.recv(1, 0) == b"":
                        model.hung_up.set()
                        return

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/v1"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class StopAnswer(OverTheTarget):
    """Stopping an answer ends the request all the way to the model."""

    def ask_over_the_target(self, model, quick):
        service = Service(self.state, args=["--upstream", model.url, "--model", "m"]).start()
        self.addCleanup(service.__exit__, None, None, None)
        app = completed_app()
        app.__enter__()
        self.addCleanup(app.__exit__, None, None, None)
        panel = self.summon(app)
        if quick:
            panel.click("[data-picker='action'] > button")
            panel.click_text("[role='menuitem']", "Quick Question")
            h.wait_for(lambda: focused_label(app) == "Prompt", what="the focus back in the prompt box")
        type_keys("Tell me more")
        h.run("xdotool", "key", "Return")
        h.wait_for(lambda: model.requests == 1, what="the request to reach the model")
        return app, panel

    def test_the_stop_button_keeps_what_arrived_and_the_model_sees_the_request_end(self):
        model = SlowModel(["Half an ", "answer"])
        self.addCleanup(model.close)
        app, panel = self.ask_over_the_target(model, quick=True)
        h.wait_for(lambda: panel.answer_text() == "Half an answer", what="the first words")
        self.assertTrue(panel.generating())
        app.screenshot("panel-stop-button", "Orvik AI")
        panel.click_selector_with_the_mouse("button[aria-label='Stop']")
        self.assertTrue(model.hung_up.wait(10), "the model's request did not end")
        stopped = "return (document.querySelector('[data-stopped]') || {}).textContent || null;"
        h.wait_for(lambda: app.execute(stopped) == "Stopped", what="the answer marked as stopped")
        self.assertEqual(panel.answer_text(), "Half an answer")
        self.assertFalse(panel.generating())
        h.wait_for(lambda: [e["prompt"] for e in app.read_store().get("promptHistory", [])] == ["Tell me more"],
                   what="the prompt in the history")
        app.screenshot("panel-stopped", "Orvik AI")

    def test_escape_stops_an_insert_before_its_first_word_and_a_second_escape_hides(self):
        model = SlowModel()
        self.addCleanup(model.close)
        app, panel = self.ask_over_the_target(model, quick=False)
        self.assertTrue(panel.generating())
        before = self.target.text_of("entry") + self.target.text_of("textview")
        h.run("xdotool", "key", "Escape")
        # The service was still waiting for the model's first word: the request ends all the same.
        self.assertTrue(model.hung_up.wait(10), "the model's request did not end")
        error = "return (document.querySelector('[data-error]') || {}).textContent || null;"
        h.wait_for(lambda: app.execute(error) == "Stopped: nothing was inserted", what="the panel to say so")
        self.assertTrue(h.x_window_ids("Orvik AI"))
        self.assertEqual(prompt_text(app), "Tell me more")
        h.run("xdotool", "key", "Escape")
        h.wait_for(lambda: not h.x_window_ids("Orvik AI"), what="the second Escape to hide the panel")
        time.sleep(0.5)
        self.assertEqual(self.target.text_of("entry") + self.target.text_of("textview"), before)


def panel_geometry():
    ids = h.x_window_ids("Orvik AI")
    return h.x_geometry(ids[0]) if ids else None


class EdgeFacingTheSelection(OverTheTarget):
    """While the panel's height changes (an answer grows in it, the next summon starts small),
    the edge that faces the selection stays: above it the bottom edge, 5 points over the
    selection, growing upwards until the display's top and only then downwards; below it the
    top edge, 5 points under the selection. The answer never grows down over the selection."""

    ANSWER = "\n\n".join(f"Line {i} of a long answer." for i in range(12))

    def settles(self, what, check):
        seen = []
        try:
            return h.wait_for(lambda: seen.append(panel_geometry()) or (seen[-1] and check(seen[-1]) and seen[-1]),
                              timeout=5, what=what)
        except AssertionError:
            raise AssertionError(f"{what}: the panel is at {seen[-1] if seen else None}"
                                 + h.App.stderr_of_running(60)) from None

    def test_the_edge_facing_the_selection_stays_as_the_answer_grows_and_at_the_next_summon(self):
        cases = [  # where the target's window goes, where the panel sits
            (620, "above"),
            (0, "below"),
            (175, "above, then from the display's top"),
        ]
        with Service(self.state) as service, completed_app() as app:
            service.script(responses={"/api/generate": [
                {"chunks": ["Line 0 of a long answer.\n\n", {"wait": f"rest{i}"}, self.ANSWER[26:]]}
                for i in range(len(cases))]})
            Panel(app).wait_view("prompt")
            # Read-only text: a quick question, whose answer shows in the panel.
            self.target.command("editable textview 0")
            for i, (target_y, where) in enumerate(cases):
                with self.subTest(where=where):
                    self.target.command(f"move 100 {target_y}")
                    h.wait_for(lambda: abs(self.target.rect("geometry")[1] - target_y) < 60, what="the target moved")
                    self.target.activate()
                    self.target.command("select textview 0 5")
                    sx, sy, sw, sh = self.target.rect("selection-rect")
                    top = 0  # the display's

                    def facing_edge(g):
                        if where == "below":
                            return g[1] == sy + sh + 5
                        return g[1] + g[3] == sy - 5 or (where != "above" and g[1] == top)

                    summon_key()
                    small = self.settles("the panel placed", facing_edge)
                    self.assertEqual(small[0], sx)
                    h.wait_for(lambda: focused_label(app) == "Prompt", what="the prompt box to take the focus")
                    type_keys("Tell me more")
                    h.run("xdotool", "key", "Return")
                    h.wait_for(lambda: (app.execute("const a = document.querySelector('[data-answer]');"
                                                    "return a ? a.textContent : '';") or "").startswith("Line 0"),
                               what="the answer's first chunk")
                    service.call("POST", "/__test/release", {"gate": f"rest{i}"})
                    grown = self.settles("the panel grown by the answer",
                                         lambda g: g[3] > small[3] + 100 and facing_edge(g))
                    app.screenshot(f"panel-edge-{i}-grown")  # the whole screen: the panel and the selection
                    if where == "above":
                        self.assertEqual(grown[1] + grown[3], sy - 5, "the bottom edge stays over the selection")
                    elif where == "below":
                        self.assertEqual(grown[1], sy + sh + 5, "the top edge stays under the selection")
                    else:
                        # No room left above: the top on the display's top, the rest downwards.
                        self.assertEqual(grown[1], top)
                    h.run("xdotool", "key", "Escape")
                    h.wait_for(lambda: panel_geometry() is None, what="the panel hidden")

                    # The next summon starts small again and sits where the first one did.
                    self.target.activate()
                    summon_key()
                    again = self.settles("the panel placed again",
                                         lambda g: g[3] < small[3] + 20 and facing_edge(g))
                    app.screenshot(f"panel-edge-{i}-again")
                    self.assertEqual((again[0], again[1]), (small[0], small[1]))
                    h.run("xdotool", "key", "Escape")
                    h.wait_for(lambda: panel_geometry() is None, what="the panel hidden")


if __name__ == "__main__":
    unittest.main()
