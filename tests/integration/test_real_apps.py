"""The summon and the insert against real applications as people use them:
one class per application, each run in a desktop session of its own (see
CMakeLists.txt). Each summons over a selection, inserts a multi-line Unicode
answer, and checks that the user's clipboard comes back with every format it
had. The press-to-`app_focused` and `insert_text` times go to the test
output folder (real-apps-NAME.json)."""

import json
import os
import shutil
import statistics
import subprocess
import tempfile
import time
import unittest
import urllib.parse

import orvik_harness as h
from target_app import Target, enable_accessibility, summon_key
from test_clipboard import Terminal, offered_targets_intact, read_bytes, read_target

ANSWER = "Gr\u00fc\u00dfe \u2014 \u4f60\u597d\nsecond line \u2713"
EVENTS = ["app_focused", "window_hidden"]
SUMMONS_TIMED = 3


class RealApp(unittest.TestCase):
    """The program, onboarding done, and a clipboard owner offering image/png,
    text/html and text/plain, as the user's clipboard."""

    name = None  # as the figures file names the application

    def setUp(self):
        enable_accessibility(True)
        self.app = h.App()
        self.app.write_store({"welcomeCompleted": True})
        self.app.start()
        self.addCleanup(self.app.stop)
        self.app.switch(self.app.windows_by_label()["main"])
        self.app.record_events(EVENTS)
        self.owner = Target(wm_class="OrvikOffer", x=900, y=600)
        self.addCleanup(self.owner.close)
        self.owner.command("offer-clipboard")
        offered_targets_intact(self)
        self.figures = {"press_to_app_focused_ms": [], "insert_text_ms": []}
        self.addCleanup(self.write_figures)

    def write_figures(self):
        out = {k: v for k, v in self.figures.items() if v}
        if not out:
            return
        if self.figures["press_to_app_focused_ms"]:
            out["press_to_app_focused_median_ms"] = statistics.median(self.figures["press_to_app_focused_ms"])
        path = os.path.join(h.output_dir(), f"real-apps-{self.name}-{self._testMethodName}.json")
        with open(path, "w") as f:
            json.dump(out, f, indent=1)

    def payloads(self):
        return [p for n, p in self.app.recorded() if n == "app_focused"]

    def summon(self):
        before = len(self.payloads())
        started = time.monotonic()
        summon_key()
        h.wait_for(lambda: len(self.payloads()) > before, interval=0.01, what="app_focused")
        self.figures["press_to_app_focused_ms"].append(round((time.monotonic() - started) * 1000))
        return self.payloads()[-1]

    def summon_and_hide(self, xid):
        payload = self.summon()
        self.assertEqual(self.app.invoke("hide_window"), {"ok": None})
        h.wait_for(lambda: h.x_active_window() == xid, what="the focus to return")
        return payload

    def insert(self, text):
        started = time.monotonic()
        answer = self.app.invoke("insert_text", {"text": text})
        self.figures["insert_text_ms"].append(round((time.monotonic() - started) * 1000))
        return answer

    def activate(self, xid):
        h.run("xdotool", "windowactivate", "--sync", str(xid))
        h.wait_for(lambda: h.x_active_window() == xid, what="the application to take the focus")


PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>loading</title></head>
<body style="margin: 0; font: 28px monospace">
<p id="words" style="margin: 20px">Pagetext outside any field</p>
<textarea id="field" rows="4" cols="40" style="margin: 20px; font: 20px monospace">Alpha beta gamma</textarea>
<p>More text after the field</p>
<div id="rich" contenteditable="true" style="margin: 20px"><p>One two</p><p>Three four</p></div>
<script>
const field = document.getElementById("field");
let pastes = 0;
// The page's state, where a test reads it: the window's title.
function report() {
  const r = document.getElementById("words").getBoundingClientRect();
  // Inside the browser's window: below its tab strip and toolbar.
  const top = window.outerHeight - window.innerHeight;
  const word = [Math.round(r.left + 50), Math.round(top + r.top + r.height / 2)];
  document.title = "state:" + encodeURIComponent(JSON.stringify({pastes, value: field.value, word}));
}
field.addEventListener("paste", () => { pastes += 1; setTimeout(report, 0); });
field.addEventListener("input", report);
window.addEventListener("load", () => {
  if (location.hash === "#rich") {
    // Across two paragraphs of a rich text editor: from "two" to "Three".
    const [first, second] = document.querySelectorAll("#rich p");
    document.getElementById("rich").focus();
    const range = document.createRange();
    range.setStart(first.firstChild, 4);
    range.setEnd(second.firstChild, 5);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  } else {
    field.focus();
    field.setSelectionRange(0, 5);
  }
  report();
});
</script></body></html>
"""


class ChromiumPage(RealApp):
    """Chromium, the engine of most browsers and of Electron apps, with its
    accessibility tree on, showing PAGE (with `fragment` in its address)."""

    name = "chromium"

    fragment = ""

    def setUp(self):
        super().setUp()
        self.folder = tempfile.mkdtemp(prefix="orvik-chromium-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        page = os.path.join(self.folder, "page.html")
        with open(page, "w") as f:
            f.write(PAGE)
        argv = ["chromium", f"--user-data-dir={self.folder}/profile", "--no-first-run", "--no-default-browser-check",
                "--password-store=basic", "--disable-gpu", "--force-renderer-accessibility",
                "--window-position=40,40", "--window-size=900,640", "file://" + page + self.fragment]
        if os.geteuid() == 0:
            argv.insert(1, "--no-sandbox")
        self.browser = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.close_browser)
        self.xid = h.wait_for(self.window, timeout=30, what="the page in Chromium")
        self.activate(self.xid)

    def close_browser(self):
        self.browser.terminate()
        try:
            self.browser.wait(10)
        except subprocess.TimeoutExpired:
            self.browser.kill()
            self.browser.wait()

    def window(self):
        ids = h.run("xdotool", "search", "--onlyvisible", "--name", "^state:").stdout.split()
        return int(ids[-1]) if ids else None

    def state(self):
        title = h.run("xdotool", "getwindowname", str(self.xid)).stdout.strip()
        encoded = title.removeprefix("state:").rsplit(" - ", 1)[0]
        return json.loads(urllib.parse.unquote(encoded))

class Chromium(ChromiumPage):
    def test_a_selection_in_the_text_field_and_page_text_beside_it(self):
        for _ in range(SUMMONS_TIMED):
            payload = self.summon_and_hide(self.xid)
            self.assertEqual((payload["name"], payload["selected_text"], payload["is_input_focused"]),
                             ("Chromium", "Alpha", True))
        # Page text, with the field among the page's first children.
        x, y = self.state()["word"]
        left, top, _, _, _ = h.x_geometry(self.xid)
        h.run("xdotool", "mousemove", str(left + x), str(top + y), "click", "--repeat", "2", "--delay", "80", "1")
        try:
            h.wait_for(lambda: read_target("UTF8_STRING", "primary") == b"Pagetext", what="the page text selected")
        except AssertionError:
            h.screenshot("real-apps-chromium-page-text", h.x_geometry(self.xid))
            raise
        payload = self.summon_and_hide(self.xid)
        self.assertEqual((payload["selected_text"], payload["is_input_focused"]), ("Pagetext", False))
        offered_targets_intact(self)

    def test_a_multi_line_answer_arrives_once_in_place_of_the_selection(self):
        payload = self.summon()
        self.assertTrue(payload["is_input_focused"])
        self.assertEqual(self.insert(ANSWER), {"ok": None})
        expected = ANSWER + " beta gamma"
        h.wait_for(lambda: self.state()["value"] == expected, timeout=5, what="the answer in the field")
        time.sleep(0.5)
        state = self.state()
        self.assertEqual((state["pastes"], state["value"]), (1, expected), "pasted once, exactly")
        offered_targets_intact(self)


class ChromiumRichText(ChromiumPage):
    """A selection across two paragraphs of a rich text editor (contenteditable),
    whose accessible text holds an embedded object for each paragraph."""

    fragment = "#rich"

    def test_a_selection_across_paragraphs_reads_as_their_text(self):
        payload = self.summon()
        self.assertEqual((payload["selected_text"], payload["is_input_focused"]), ("two\nThree", True))


class XTerm(RealApp):
    """xterm, whose paste turns a line feed into Enter."""

    name = "xterm"

    def test_a_multi_line_answer_is_not_typed_into_the_terminal_and_a_one_line_answer_is(self):
        out = tempfile.mktemp(prefix="orvik-term-out-")
        self.addCleanup(lambda: os.path.exists(out) and os.remove(out))
        # Raw mode: every byte the terminal sends (a Return included) lands in the file.
        term = Terminal(f"printf 'Selectme42 and more\\n'; stty raw -echo; exec cat > {out}")
        self.addCleanup(term.close)
        term.activate()
        term.select_first_word(b"Selectme42")
        for _ in range(SUMMONS_TIMED):
            payload = self.summon_and_hide(term.xid)
            self.assertEqual((payload["name"], payload["selected_text"], payload["is_input_focused"]),
                             ("XTerm", "Selectme42", False))

        self.summon()
        answer = self.app.invoke("insert_text", {"text": ANSWER})
        self.assertEqual(answer, {"error": "Not pasted into XTerm: the answer has several lines, and a terminal "
                                           "takes each line break as Enter"})
        time.sleep(0.5)
        self.assertEqual(read_bytes(out), b"", "nothing typed")
        self.assertTrue(term.job_alive())
        self.assertEqual(read_target("UTF8_STRING", "primary"), b"Selectme42")
        offered_targets_intact(self)

        self.assertEqual(self.app.invoke("hide_window"), {"ok": None})
        h.wait_for(lambda: h.x_active_window() == term.xid, what="the focus to return")
        self.summon()
        one_line = ANSWER.replace("\n", " ")
        self.assertEqual(self.insert(one_line), {"ok": None})
        h.wait_for(lambda: read_bytes(out) == one_line.encode(), timeout=5, what="the answer in the terminal")
        time.sleep(0.5)
        self.assertEqual(read_bytes(out), one_line.encode(), "once, without a Return")
        self.assertTrue(term.job_alive())
        self.assertEqual(read_target("UTF8_STRING", "primary"), b"Selectme42")
        offered_targets_intact(self)


EMACS_INIT = """
(setq inhibit-startup-screen t)
(switch-to-buffer "notes")
(insert "Alpha beta gamma")
(goto-char (point-min))
;; The buffer's text, where a test reads it.
(add-hook 'after-change-functions
          (lambda (&rest _) (let ((coding-system-for-write 'utf-8)) (write-region nil nil {out} nil 'silent)))
          nil t)
"""


class Emacs(RealApp):
    """GNU Emacs with its GTK interface, where Control+V scrolls."""

    name = "emacs"

    def test_a_selection_and_a_multi_line_answer_yanked_once(self):
        folder = tempfile.mkdtemp(prefix="orvik-emacs-")
        self.addCleanup(shutil.rmtree, folder, True)
        out = os.path.join(folder, "buffer")
        init = os.path.join(folder, "init.el")
        with open(init, "w") as f:
            f.write(EMACS_INIT.replace("{out}", json.dumps(out)))
        editor = subprocess.Popen(["emacs", "-Q", "-l", init, "--geometry", "80x20+60+60"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (editor.terminate(), editor.wait(10)))
        xid = int(h.wait_for(lambda: (h.run("xdotool", "search", "--onlyvisible", "--pid", str(editor.pid),
                                             "--class", "Emacs").stdout.split() or [None])[-1],
                             timeout=30, what="the Emacs window"))
        self.activate(xid)
        # The first word as the active region, which Emacs makes the primary selection.
        h.run("xdotool", "key", "--delay", "60", "ctrl+space", "alt+f")
        h.wait_for(lambda: read_target("UTF8_STRING", "primary") == b"Alpha", what="the region")
        for _ in range(SUMMONS_TIMED):
            payload = self.summon_and_hide(xid)
            self.assertEqual((payload["name"], payload["selected_text"], payload["is_input_focused"]),
                             ("Emacs", "Alpha", False))

        h.run("xdotool", "key", "--delay", "60", "ctrl+g", "End")
        self.summon()
        self.assertEqual(self.insert(ANSWER), {"ok": None})
        expected = ("Alpha beta gamma" + ANSWER).encode()
        h.wait_for(lambda: os.path.exists(out) and read_bytes(out) == expected, timeout=5,
                   what="the answer in the buffer")
        time.sleep(0.5)
        self.assertEqual(read_bytes(out), expected, "yanked once, nothing scrolled or typed")
        offered_targets_intact(self)


if __name__ == "__main__":
    unittest.main()
