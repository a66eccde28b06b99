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
        self.start_program()
        self.offer_clipboard()

    def start_program(self):
        self.app = h.App()
        self.app.write_store({"welcomeCompleted": True})
        self.app.start()
        self.addCleanup(self.app.stop)
        self.app.switch(self.app.windows_by_label()["main"])
        self.app.record_events(EVENTS)

    def offer_clipboard(self):
        self.owner = Target(wm_class="OrvikOffer", x=900, y=600)
        self.addCleanup(self.owner.close)
        self.owner.command("offer-clipboard")
        offered_targets_intact(self)

    def run(self, result=None):
        """Runs the test, then writes its outcome and figures to the test output folder
        (real-apps-NAME-TEST.json), which tests/integration/apps_table.py renders."""
        self.figures = {"press_to_app_focused_ms": [], "insert_text_ms": []}
        result = result if result is not None else self.defaultTestResult()
        counts = len(result.failures) + len(result.errors), len(result.skipped)
        super().run(result)
        out = {"app": self.name, "test": self._testMethodName, "outcome": "passed"}
        if len(result.skipped) > counts[1]:
            out.update(outcome="skipped", reason=result.skipped[-1][1])
        elif len(result.failures) + len(result.errors) > counts[0]:
            out["outcome"] = "failed"
        out.update({k: v for k, v in self.figures.items() if v})
        if self.figures["press_to_app_focused_ms"]:
            out["press_to_app_focused_median_ms"] = statistics.median(self.figures["press_to_app_focused_ms"])
        path = os.path.join(h.output_dir(), f"real-apps-{self.name}-{self._testMethodName}.json")
        with open(path, "w") as f:
            json.dump(out, f, indent=1)
        return result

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
<input id="pw" type="password" value="hunter2secret" style="margin: 20px">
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
  // Firefox counts the window manager's frame into outerHeight; it says where its view is on screen.
  const onScreen = "mozInnerScreenY" in window
    ? [Math.round(mozInnerScreenX + r.left + 50), Math.round(mozInnerScreenY + r.top + r.height / 2)] : null;
  const password = document.getElementById("pw").value;
  document.title = "state:" + encodeURIComponent(JSON.stringify({pastes, value: field.value, word, onScreen, password}));
}
field.addEventListener("paste", () => { pastes += 1; setTimeout(report, 0); });
// A bar the browser shows after the load (Chromium's warning about --no-sandbox) moves the page down.
window.addEventListener("resize", report);
field.addEventListener("input", report);
document.getElementById("pw").addEventListener("input", report);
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
  } else if (location.hash === "#password") {
    document.getElementById("pw").focus();
    document.getElementById("pw").select();
  } else {
    field.focus();
    field.setSelectionRange(0, 5);
  }
  report();
});
</script></body></html>
"""


class BrowserPage(RealApp):
    """A browser with its accessibility tree on, showing PAGE (with `fragment` in
    its address); the page's state is in the window's title."""

    fragment = ""
    title = None  # the browser's own name, as the payload names the application

    def setUp(self):
        super().setUp()
        self.folder = tempfile.mkdtemp(prefix=f"orvik-{self.name}-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        page = os.path.join(self.folder, "page.html")
        with open(page, "w") as f:
            f.write(PAGE)
        self.browser = subprocess.Popen(self.argv("file://" + page + self.fragment), env=self.env(),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.close_browser)
        self.xid = h.wait_for(self.window, timeout=60, what=f"the page in {self.title}")
        self.activate(self.xid)

    def env(self):
        return None

    def close_browser(self):
        h.stop_process(self.browser)

    def window(self):
        ids = h.run("xdotool", "search", "--onlyvisible", "--name", "^state:").stdout.split()
        return int(ids[-1]) if ids else None

    def state(self):
        title = h.run("xdotool", "getwindowname", str(self.xid)).stdout.strip()
        # URL-encoded: the state holds no space; the browser's name follows one.
        encoded = title.removeprefix("state:").split(" ", 1)[0]
        return json.loads(urllib.parse.unquote(encoded))

    def check_selection_in_the_field_and_page_text(self):
        for _ in range(SUMMONS_TIMED):
            payload = self.summon_and_hide(self.xid)
            self.assertEqual((payload["name"], payload["selected_text"], payload["is_input_focused"]),
                             (self.title, "Alpha", True))
        # Page text, with the field among the page's first children.
        state = self.state()
        if state["onScreen"]:
            x, y = state["onScreen"]
        else:
            left, top, _, _, _ = h.x_geometry(self.xid)
            x, y = left + state["word"][0], top + state["word"][1]
        h.run("xdotool", "mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1")
        try:
            h.wait_for(lambda: read_target("UTF8_STRING", "primary") == b"Pagetext", what="the page text selected")
        except AssertionError:
            h.screenshot(f"real-apps-{self.name}-page-text", h.x_geometry(self.xid))
            raise
        payload = self.summon_and_hide(self.xid)
        self.assertEqual((payload["selected_text"], payload["is_input_focused"]), ("Pagetext", False))
        offered_targets_intact(self)

    def check_a_multi_line_answer_arrives_once(self):
        payload = self.summon()
        self.assertTrue(payload["is_input_focused"])
        self.assertEqual(self.insert(ANSWER), {"ok": None})
        expected = ANSWER + " beta gamma"
        h.wait_for(lambda: self.state()["value"] == expected, timeout=5, what="the answer in the field")
        time.sleep(0.5)
        state = self.state()
        self.assertEqual((state["pastes"], state["value"]), (1, expected), "pasted once, exactly")
        offered_targets_intact(self)


class ChromiumPage(BrowserPage):
    """Chromium, the engine of most browsers and of Electron apps."""

    name = "chromium"
    title = "Chromium"

    def argv(self, address):
        argv = ["chromium", f"--user-data-dir={self.folder}/profile", "--no-first-run", "--no-default-browser-check",
                "--password-store=basic", "--disable-gpu", "--force-renderer-accessibility",
                "--window-position=40,40", "--window-size=900,640", address]
        if os.geteuid() == 0:
            argv.insert(1, "--no-sandbox")
        return argv


class Chromium(ChromiumPage):
    def test_a_selection_in_the_text_field_and_page_text_beside_it(self):
        self.check_selection_in_the_field_and_page_text()

    def test_a_multi_line_answer_arrives_once_in_place_of_the_selection(self):
        self.check_a_multi_line_answer_arrives_once()


class ChromiumTyping(ChromiumPage):
    """Chromium named in the user's key-chord file to be typed into instead of pasted into."""

    def test_a_multi_line_answer_is_typed_in_place_of_the_selection(self):
        with open(os.path.join(self.app.data_dir, "keychords.json"), "w") as f:
            json.dump({"chromium": {"type": True}}, f)
        self.assertTrue(self.summon()["is_input_focused"])
        self.assertEqual(self.insert(ANSWER), {"ok": None})
        expected = ANSWER + " beta gamma"
        h.wait_for(lambda: self.state()["value"] == expected, timeout=10, what="the answer typed into the field")
        h.screenshot("real-apps-chromium-typed", h.x_geometry(self.xid))
        self.assertEqual(self.state()["pastes"], 0, "typed, not pasted")
        offered_targets_intact(self)


class ChromiumRichText(ChromiumPage):
    """A selection across two paragraphs of a rich text editor (contenteditable),
    whose accessible text holds an embedded object for each paragraph."""

    fragment = "#rich"

    def test_a_selection_across_paragraphs_reads_as_their_text(self):
        payload = self.summon()
        self.assertEqual((payload["selected_text"], payload["is_input_focused"]), ("two\nThree", True))


class PasswordLeftAlone:
    """A password field, focused with its whole text selected: the summon says it is
    one and reads nothing of it; an insert is refused and the field keeps its text."""

    def check_password_field_left_alone(self, xid, field_text):
        payload = self.summon()
        self.assertEqual((payload["is_input_focused"], payload["is_password_field"], payload["selected_text"]),
                         (True, True, None))
        self.assertEqual(self.app.invoke("insert_text", {"text": "not here"}),
                         {"error": "Password fields are left alone"})
        time.sleep(0.5)
        self.assertEqual(field_text(), "hunter2secret")
        offered_targets_intact(self)


class ChromiumPassword(ChromiumPage, PasswordLeftAlone):
    fragment = "#password"

    def test_a_password_field_is_left_alone(self):
        self.check_password_field_left_alone(self.xid, lambda: self.state()["password"])


FIREFOX_PREFS = """
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.policy.firstRunURL", "");
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("app.update.enabled", false);
user_pref("accessibility.force_disabled", -1);
"""


class FirefoxPage(BrowserPage):
    """Firefox ESR, its accessibility switched on by the session's accessibility bus."""

    name = "firefox"
    title = "firefox-esr"

    def argv(self, address):
        profile = os.path.join(self.folder, "profile")
        os.makedirs(profile, exist_ok=True)
        with open(os.path.join(profile, "user.js"), "w") as f:
            f.write(FIREFOX_PREFS)
        return ["firefox-esr", "--no-remote", "--new-instance", "--profile", profile, "--width", "900", "--height",
                "640", address]

    def env(self):
        return dict(os.environ, GNOME_ACCESSIBILITY="1", MOZ_ENABLE_WAYLAND="0")


class Firefox(FirefoxPage):
    def test_a_selection_in_the_text_field_and_page_text_beside_it(self):
        self.check_selection_in_the_field_and_page_text()

    def test_a_multi_line_answer_arrives_once_in_place_of_the_selection(self):
        self.check_a_multi_line_answer_arrives_once()


class FirefoxPassword(FirefoxPage, PasswordLeftAlone):
    fragment = "#password"

    def test_a_password_field_is_left_alone(self):
        self.check_password_field_left_alone(self.xid, lambda: self.state()["password"])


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


def window_of(pattern, timeout=60, what="the window"):
    """The last visible top-level window whose title matches `pattern`."""
    return int(h.wait_for(lambda: (h.run("xdotool", "search", "--onlyvisible", "--name", pattern).stdout.split()
                                   or [None])[-1], timeout=timeout, what=what))


def place(xid, x, y, width, height):
    # Without --sync: a window that keeps a size of its own (LibreOffice) never reports the asked one.
    h.run("xdotool", "windowsize", str(xid), str(width), str(height))
    h.run("xdotool", "windowmove", str(xid), str(x), str(y))
    h.wait_for(lambda: h.x_geometry(xid)[:2] != (0, 0), what="the window placed")
    time.sleep(0.5)


class Launched(RealApp):
    """An application this test starts (argv from `argv(folder)`, the window found by
    its title), placed low enough on the screen for the panel to fit above it."""

    window_title = None  # a pattern of the window's title
    startup = 60
    # Small enough for a text's frame to be an anchor.
    geometry = (100, 480, 640, 280)

    def setUp(self):
        super().setUp()
        self.folder = tempfile.mkdtemp(prefix=f"orvik-{self.name}-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.process = subprocess.Popen(self.argv(self.folder), env=self.env(), stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(h.output_dir(), f"real-apps-{self.name}.stderr"), "w"))
        self.addCleanup(self.close_app)
        self.xid = window_of(self.window_title, self.startup, f"the {self.name} window")
        self.pid = int(h.run("xdotool", "getwindowpid", str(self.xid)).stdout.strip())
        if self.geometry:
            place(self.xid, *self.geometry)
        self.activate(self.xid)

    def env(self):
        return None

    def close_app(self):
        h.stop_process(self.process)
        # The application proper may not be the process started (a launcher that handed over).
        h.run("kill", str(self.pid))


class DocumentEditor(Launched):
    """A text editor showing a document of one line, "Alpha beta gamma", its first
    word selected from the keyboard."""

    title = None  # as the payload names the application
    window_title = "orvikdoc"

    def setUp(self):
        super().setUp()
        import atspi_view
        self.view = atspi_view
        h.wait_for(lambda: (self.view.document_text(self.pid) or "").startswith("Alpha beta gamma"), timeout=30,
                   what="the document's text, focused")
        h.run("xdotool", "key", "--delay", "60", "ctrl+Home", "shift+Right", "shift+Right", "shift+Right",
              "shift+Right", "shift+Right")
        h.wait_for(lambda: self.view.selected(self.pid) == (0, 5), what="the first word selected")
        # Where the panel goes: above the selection; at the pointer where the application
        # does not place its text on the screen (GTK 4.8 gives no text extents, and its
        # objects' extents in window coordinates).
        self.selection = self.view.selection_rect(self.pid)
        if self.selection:
            self.anchor = self.selection
        else:
            left, top, width, height, _ = h.x_geometry(self.xid)
            self.anchor = (left + width // 2, top + height // 2, 0, 0)
            h.run("xdotool", "mousemove", str(self.anchor[0]), str(self.anchor[1]))

    def document(self, folder):
        path = os.path.join(folder, "orvikdoc.txt")
        with open(path, "w") as f:
            f.write("Alpha beta gamma\n")
        return path

    def test_a_selection_in_the_document_and_a_multi_line_answer_arriving_once(self):
        from test_desktop import panel_settles_at
        payload = self.summon()
        self.assertEqual((payload["name"], payload["selected_text"], payload["is_input_focused"]),
                         (self.title, "Alpha", True))
        # The bottom edge 5 points above the anchor, the left edges aligned.
        sel = self.anchor
        panel_settles_at(sel[0], lambda g: g[1] + g[3] - (sel[1] - 5), f"the panel above {sel}")
        self.figures["placed_above"] = "the selection" if self.selection else "the pointer"
        self.assertEqual(self.app.invoke("hide_window"), {"ok": None})
        h.wait_for(lambda: h.x_active_window() == self.xid, what="the focus to return")
        # Each summon after the window was activated again.
        for _ in range(SUMMONS_TIMED - 1):
            payload = self.summon_and_hide(self.xid)
            self.assertEqual((payload["selected_text"], payload["is_input_focused"]), ("Alpha", True))

        self.summon()
        self.assertEqual(self.insert(ANSWER), {"ok": None})
        expected = ANSWER + " beta gamma"
        h.wait_for(lambda: (self.view.document_text(self.pid) or "").startswith(expected), timeout=5,
                   what="the answer in the document")
        time.sleep(0.5)
        self.assertEqual(self.view.document_text(self.pid).rstrip("\n"), expected, "pasted once, exactly")
        offered_targets_intact(self)

    @unittest.skip("an editor shows its text in its document only, which is an input: no text outside one")
    def test_text_outside_an_input(self):
        pass


class GnomeTextEditor(DocumentEditor):
    """GNOME's text editor, a GTK 4 application."""

    name = "gnome-text-editor"
    title = "gnome-text-editor"

    def argv(self, folder):
        return ["gnome-text-editor", "--standalone", "--ignore-session", self.document(folder)]

    def env(self):
        return dict(os.environ, GSK_RENDERER="cairo", GDK_BACKEND="x11")


QT_ACCESSIBLE = {"QT_ACCESSIBILITY": "1", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_QPA_PLATFORM": "xcb"}


class KWrite(DocumentEditor):
    """KDE's KWrite, a Qt 5 application, its accessibility switched on for the session."""

    name = "kwrite"
    title = "kwrite"

    def argv(self, folder):
        return ["kwrite", self.document(folder)]

    def env(self):
        return dict(os.environ, **QT_ACCESSIBLE)


# The first start's tips, welcome and crash-recovery questions answered already.
LIBREOFFICE_SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema"
 xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Setup/Office"><prop oor:name="ooSetupInstCompleted" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>7.4</value></prop></item>
</oor:items>
"""


class LibreOfficeWriter(DocumentEditor):
    """LibreOffice Writer through its GTK 3 interface."""

    name = "libreoffice-writer"
    title = "libreoffice-writer"
    startup = 120
    geometry = (100, 300, 1000, 600)  # room for the document below the toolbars

    def argv(self, folder):
        profile = os.path.join(folder, "profile")
        os.makedirs(os.path.join(profile, "user"))
        with open(os.path.join(profile, "user", "registrymodifications.xcu"), "w") as f:
            f.write(LIBREOFFICE_SETTINGS)
        return ["lowriter", "--norestore", "--nologo", f"-env:UserInstallation=file://{profile}", self.document(folder)]

    def env(self):
        return dict(os.environ, SAL_USE_VCLPLUGIN="gtk3")


class XfceTerminal(Launched):
    """Xfce's terminal (GTK 3 and VTE, with an accessibility tree), running a job
    that takes every byte the terminal sends."""

    name = "xfce4-terminal"
    window_title = "^orvikterm"
    geometry = None  # its own, in characters

    def argv(self, folder):
        self.out = os.path.join(folder, "out")
        self.jobfile = os.path.join(folder, "job")
        script = (f"echo $$ > {self.jobfile}; printf 'Selectme42 and more\\n'; stty raw -echo; exec cat > {self.out}")
        return ["xfce4-terminal", "--disable-server", "--title", "orvikterm", "--hide-menubar", "--hide-toolbar",
                "--geometry", "60x10+100+480", "-x", "sh", "-c", script]

    def job_alive(self):
        try:
            os.kill(int(read_bytes(self.jobfile)), 0)
            return True
        except (ProcessLookupError, FileNotFoundError, ValueError):
            return False

    def test_a_selection_and_answers_of_one_and_several_lines(self):
        import atspi_view
        terminal = h.wait_for(lambda: atspi_view.first_with_role(self.pid, "terminal"), what="the terminal's object")
        x, y, w, hgt = atspi_view.character_rect(terminal, 3)
        h.run("xdotool", "mousemove", str(x + w // 2), str(y + hgt // 2), "click", "--repeat", "2", "--delay", "80", "1")
        h.wait_for(lambda: read_target("UTF8_STRING", "primary") == b"Selectme42", what="the terminal's selection")
        for _ in range(SUMMONS_TIMED):
            payload = self.summon_and_hide(self.xid)
            self.assertEqual((payload["name"], payload["selected_text"]), ("Xfce4-terminal", "Selectme42"))

        self.summon()
        self.assertEqual(self.app.invoke("insert_text", {"text": ANSWER}),
                         {"error": "Not pasted into Xfce4-terminal: the answer has several lines, and a terminal "
                                   "takes each line break as Enter"})
        time.sleep(0.5)
        self.assertEqual(read_bytes(self.out), b"", "nothing typed")
        self.assertTrue(self.job_alive())
        offered_targets_intact(self)

        self.assertEqual(self.app.invoke("hide_window"), {"ok": None})
        h.wait_for(lambda: h.x_active_window() == self.xid, what="the focus to return")
        self.summon()
        one_line = ANSWER.replace("\n", " ")
        self.assertEqual(self.insert(one_line), {"ok": None})
        h.wait_for(lambda: read_bytes(self.out) == one_line.encode(), timeout=5, what="the answer in the terminal")
        time.sleep(0.5)
        self.assertEqual(read_bytes(self.out), one_line.encode(), "once, without a Return")
        self.assertTrue(self.job_alive())
        offered_targets_intact(self)


class PasswordWindow(Launched, PasswordLeftAlone):
    """tests/integration/password_window.py in one toolkit."""

    toolkit = None

    def argv(self, folder):
        self.changes = os.path.join(folder, "changes")
        return ["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "password_window.py"), self.toolkit,
                self.changes]

    def field_text(self):
        # The file is written on a change only.
        return read_bytes(self.changes).decode() if os.path.exists(self.changes) else "hunter2secret"

    def test_a_password_field_is_left_alone(self):
        self.check_password_field_left_alone(self.xid, self.field_text)


class Gtk4Password(PasswordWindow):
    name = "gtk4-password"
    toolkit = "gtk4"
    window_title = "^Password GTK 4$"

    def env(self):
        return dict(os.environ, GSK_RENDERER="cairo", GDK_BACKEND="x11")


class QtPassword(PasswordWindow):
    name = "qt-password"
    toolkit = "qt"
    window_title = "^Password Qt$"

    def env(self):
        return dict(os.environ, **QT_ACCESSIBLE)


class FocusedBeforeStart(RealApp):
    """The fixture app (GTK 3), its text field focused before the program starts: no
    focus change the program could have followed, and the summon key's grab takes
    the toolkit focus away while it is down."""

    name = "gtk3-fixture"

    def setUp(self):
        enable_accessibility(True)
        self.offer_clipboard()
        self.target = Target(y=300)
        self.addCleanup(self.target.close)
        self.target.activate()
        self.target.set_text("entry", "Alpha beta")
        self.target.command("select entry 0 5")
        self.start_program()
        self.assertEqual(h.x_active_window(), self.target.xid, "the app still in front, its focus unchanged")

    def test_the_first_summon_sees_the_field(self):
        payload = self.summon()
        self.assertEqual((payload["name"], payload["selected_text"], payload["is_input_focused"]),
                         ("OrvikTarget", "Alpha", True))


if __name__ == "__main__":
    unittest.main()
