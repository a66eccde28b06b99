"""A first run as a new user makes it: the reference service started as
scripts/run starts it (no model flags) finds a local OpenAI-compatible server
on Ollama's port (a stand-in here), the welcome is completed, Ctrl+J over a
text editor shows the panel, a click on "Login", approval on the service's page
as the browser would submit it, a question typed at once (no click into the
prompt box) and the streamed answer shown styled. The screenshot of the
answering panel goes to the test output folder (scripts/readme-screenshot
copies it to docs/)."""

import http.server
import json
import os
import subprocess
import tempfile
import threading
import time
import unittest

import orvik_harness as h
from target_app import Target, enable_accessibility, summon_key
from test_look import Compositor
from test_panel import DEVSERVICE, SERVICE_PORT, Panel, approve_in_browser, clear_credential

STAND_IN_PORT = 11434  # Ollama's
STAND_IN_MODEL = "stand-in-llama:latest"
ANSWER = ["**Orvik AI** puts a language model ", "one keystroke away:\n\n", "- press `Ctrl+J` in any app\n",
          "- ask, and read the answer here\n"]
QUESTION = "What can you do?"


class StandInModel(http.server.BaseHTTPRequestHandler):
    """An OpenAI-compatible server: lists one model and streams a fixed answer."""
    requests = []

    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path != "/v1/models":
            self.send_error(404)
            return
        body = json.dumps({"object": "list", "data": [{"id": STAND_IN_MODEL, "object": "model"}]}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", 0))
        StandInModel.requests.append(json.loads(self.rfile.read(length)))
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.end_headers()
        for piece in ANSWER:
            event = {"choices": [{"index": 0, "delta": {"content": piece}}]}
            self.wfile.write(f"data: {json.dumps(event)}\n\n".encode())
            self.wfile.flush()
            time.sleep(0.15)
        self.wfile.write(b"data: [DONE]\n\n")
        self.close_connection = True


ANSWER_LOOK = """
const answer = document.querySelector('[data-answer]');
const strong = answer.querySelector('strong'), item = answer.querySelector('li'), code = answer.querySelector('code');
const probe = (value) => {
  const i = document.createElement('i'); i.style.color = value; document.body.append(i);
  const v = getComputedStyle(i).color; i.remove(); return v;
};
return {
  rules: [...document.styleSheets].reduce((n, s) => n + s.cssRules.length, 0),
  text: answer.textContent.replace(/\\s+/g, ' ').trim(),
  strongWeight: Number(getComputedStyle(strong).fontWeight),
  listMarker: getComputedStyle(item.parentElement).listStyleType,
  codeFont: getComputedStyle(code).fontFamily,
  color: getComputedStyle(answer).color === probe('var(--color-text-primary)'),
  fontSize: getComputedStyle(answer).fontSize,
};
"""


class FirstRun(unittest.TestCase):
    def setUp(self):
        clear_credential()
        enable_accessibility(True)
        # Most desktops composite: the panel shows see-through and rounded, as in the README.
        compositor = Compositor()
        compositor.start()
        self.addCleanup(compositor.stop)
        StandInModel.requests = []
        server = http.server.ThreadingHTTPServer(("127.0.0.1", STAND_IN_PORT), StandInModel)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)

        # As scripts/run starts it: only the port (the test build's), no model flags.
        self.service_log = tempfile.NamedTemporaryFile(prefix="orvik-devservice-", suffix=".log", delete=False).name
        with open(self.service_log, "w") as err:
            self.service = subprocess.Popen([DEVSERVICE, "--port", str(SERVICE_PORT)], stdout=subprocess.PIPE,
                                            stderr=err, text=True)
        self.addCleanup(lambda: (self.service.terminate(), self.service.wait(10), self.service.stdout.close()))
        self.assertIn("listening on", self.service.stdout.readline())

        # A browser of our own: it records the address the program opens.
        browser_env, self.opened = h.recording_browser()
        self.app = h.App(extra_env=browser_env)

    def opened_url(self):
        if not os.path.exists(self.opened):
            return None
        with open(self.opened) as f:
            return f.read().strip()

    def test_a_new_user_asks_a_first_question_and_reads_the_answer(self):
        with open(self.service_log) as f:
            first_lines = f.read()
        self.assertIn(f"found Ollama at http://127.0.0.1:{STAND_IN_PORT}/v1; answering with its model {STAND_IN_MODEL}",
                      first_lines)

        with self.app as app, Target(y=320) as editor:
            labels = app.windows_by_label()
            # The welcome window is the first thing a new user sees; finishing it stores that.
            app.switch(labels["welcome"])
            self.assertEqual(app.invoke("store.set", {"key": "welcomeCompleted", "value": True}), {"ok": None})
            self.assertEqual(app.invoke("close_welcome_window"), {"ok": None})
            h.wait_for(lambda: not h.x_window_ids("Welcome to Orvik AI"), what="the welcome window to close")

            # Ctrl+J over the editor, with a word of its text selected.
            editor.activate()
            editor.command("select label 4 9")
            summon_key()
            panel_id = h.wait_for(lambda: h.x_window_ids("Orvik AI"), what="the panel on screen")[0]
            panel = Panel(app)
            panel.wait_view("sign-in")

            # "Login", clicked with the mouse.
            x, y = h.x_geometry(panel_id)[:2]
            rect = app.execute("const b = [...document.querySelectorAll('button')].find(b => b.textContent.trim() === 'Login');"
                               "const r = b.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];")
            h.run("xdotool", "mousemove", "--sync", str(round(x + rect[0])), str(round(y + rect[1])), "click", "1")
            url = h.wait_for(self.opened_url, what="the browser")
            panel.wait_view("waiting")
            approve_in_browser(url)
            panel.wait_view("prompt", timeout=15)

            # Typed at once: the prompt box already has the keyboard focus.
            h.wait_for(lambda: app.execute("return document.activeElement && document.activeElement.getAttribute('aria-label');")
                       == "Prompt", timeout=5, what="the prompt box to take the focus")
            h.wait_for(lambda: h.x_active_window() == panel_id, what="the panel to have the keyboard")
            h.run("xdotool", "type", "--delay", "20", QUESTION)
            h.wait_for(lambda: app.execute("return document.querySelector('textarea[aria-label=\"Prompt\"]').value;")
                       == QUESTION, what="the typed question in the prompt box")
            h.run("xdotool", "key", "Return")

            h.wait_for(lambda: panel.answer_text() and not panel.generating(), timeout=20, what="the whole answer")
            look = app.execute(ANSWER_LOOK)
            self.assertEqual(look["text"], "Orvik AI puts a language model one keystroke away: "
                                           "press Ctrl+J in any app ask, and read the answer here")
            self.assertGreater(look["rules"], 20)
            self.assertGreaterEqual(look["strongWeight"], 600)
            self.assertEqual(look["listMarker"], "disc")
            self.assertIn("monospace", look["codeFont"])
            self.assertTrue(look["color"])
            self.assertEqual(look["fontSize"], "14px")

            # What reached the model: the stand-in's model, the question.
            self.assertEqual(StandInModel.requests[-1]["model"], STAND_IN_MODEL)
            self.assertIn(QUESTION, json.dumps(StandInModel.requests[-1]["messages"]))

            # The window follows the answer's height; then the picture for a person.
            h.wait_for(lambda: abs(h.x_geometry(panel_id)[3] - app.execute(
                "return Math.ceil(document.querySelector('[data-view=\"main\"] > div').getBoundingClientRect().height);"
            )) <= 1, what="the panel to fit its answer")
            time.sleep(0.3)
            gx, gy, gw, gh = h.x_geometry(panel_id)[:4]
            ex, ey, ew, eh = h.x_geometry(editor.xid)[:4]
            left, top = min(gx, ex) - 20, min(gy, ey) - 20
            right, bottom = max(gx + gw, ex + ew) + 20, max(gy + gh, ey + eh) + 20
            h.screenshot("first-run-answer", (max(left, 0), max(top, 0), right - max(left, 0), bottom - max(top, 0)))


if __name__ == "__main__":
    unittest.main()
