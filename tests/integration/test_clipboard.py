"""Capture and insertion against real clients: a terminal with a running job,
a clipboard owner offering several formats, our own process owning the
clipboard, a window that snatches the focus, and the page's own (absent)
clipboard access."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import orvik_harness as h
from target_app import Target, clipboard, enable_accessibility, set_clipboard, summon_key
from test_desktop import OLD_CLIPBOARD, Summon, panel_geometry
from test_panel import Panel, Service, clear_credential, store_credential

OFFERED = {
    "image/png": b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\xff\xfe\x00end",
    "text/html": "<b>bold</b> \u00e9\r\n".encode(),
    "text/plain": "plain \u2713 text\n".encode(),
}


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def read_target(target, selection="clipboard"):
    """What a fresh client reads for one target."""
    return subprocess.run(["xclip", "-selection", selection, "-t", target, "-o"], capture_output=True,
                          timeout=5).stdout


def offered_targets_intact(test):
    targets = read_target("TARGETS").decode().split()
    for name, data in OFFERED.items():
        test.assertIn(name, targets)
        test.assertEqual(read_target(name), data, name)


class Terminal:
    """An xterm (no accessibility tree) running `command` under sh."""

    def __init__(self, command, klass="XTerm"):
        self.klass = klass
        self.folder = tempfile.mkdtemp(prefix="orvik-xterm-")
        self.pidfile = os.path.join(self.folder, "pid")
        script = f"echo $$ > {self.pidfile}; {command}"
        self.proc = subprocess.Popen(["xterm", "-class", klass, "-geometry", "60x10+100+120", "-fa", "", "-fn", "fixed",
                                      "-e", "sh", "-c", script], env={**os.environ, "LC_ALL": "C.UTF-8"})
        self.xid = int(h.wait_for(lambda: self._window(), what="the xterm window"))
        self.job = int(h.wait_for(lambda: read_bytes(self.pidfile).strip() if os.path.exists(self.pidfile) else None,
                                  what="the job's pid"))

    def _window(self):
        r = subprocess.run(["xdotool", "search", "--pid", str(self.proc.pid), "--class", self.klass],
                           capture_output=True, text=True)
        ids = r.stdout.split()
        return ids[-1] if ids else None

    def activate(self):
        h.run("xdotool", "windowactivate", "--sync", str(self.xid))
        h.wait_for(lambda: h.x_active_window() == self.xid, what="the xterm to take the focus")

    def select_first_word(self, word):
        """Double-clicks the first word of the first line (fixed font: 6 x 13) and waits
        until the terminal owns it as the primary selection."""
        x, y, _, _, _ = h.x_geometry(self.xid)
        h.run("xdotool", "mousemove", str(x + 2 + 3 * 6 + 3), str(y + 2 + 6), "click", "--repeat", "2",
              "--delay", "80", "1")
        h.wait_for(lambda: read_target("UTF8_STRING", "primary") == word, what="the terminal's selection")

    def job_alive(self):
        try:
            os.kill(self.job, 0)
            return True
        except ProcessLookupError:
            return False

    def close(self):
        self.proc.terminate()
        self.proc.wait(5)
        shutil.rmtree(self.folder, ignore_errors=True)


class TerminalTarget(Summon):
    def test_a_selection_in_a_terminal_comes_from_the_primary_selection_and_the_job_keeps_running(self):
        set_clipboard(OLD_CLIPBOARD)
        term = Terminal("printf 'Selectme42 and more\\n'; exec sleep 30")
        self.addCleanup(term.close)
        term.activate()
        term.select_first_word(b"Selectme42")
        payload = self.summon()
        self.assertEqual(payload["name"], "XTerm")
        self.assertEqual(payload["is_input_focused"], False)
        self.assertEqual(payload["selected_text"], "Selectme42")
        time.sleep(0.5)
        self.assertTrue(term.job_alive(), "no interrupt reached the running job")
        self.assertEqual(clipboard(), OLD_CLIPBOARD)

        # A click clears the highlight, yet xterm keeps owning the old text.
        self.assertEqual(self.invoke("hide_window"), {"ok": None})
        term.activate()
        x, y, _, _, _ = h.x_geometry(term.xid)
        h.run("xdotool", "mousemove", str(x + 200), str(y + 2 + 13 * 3 + 6), "click", "1")
        time.sleep(0.3)
        self.assertEqual(read_target("UTF8_STRING", "primary"), b"Selectme42")
        self.assertIsNone(self.summon().get("selected_text"), "the highlight the user saw is gone")
        self.assertEqual(self.invoke("hide_window"), {"ok": None})
        term.activate()
        term.select_first_word(b"Selectme42")
        time.sleep(0.3)  # the old text is on the primary selection already: give xterm time to take it again
        self.assertEqual(self.summon()["selected_text"], "Selectme42", "selected again after the click")

    def test_a_terminal_receives_the_answer_through_its_own_chord_without_a_newline(self):
        set_clipboard(OLD_CLIPBOARD)
        out = tempfile.mktemp(prefix="orvik-term-out-")
        self.addCleanup(lambda: os.path.exists(out) and os.remove(out))
        term = Terminal(f"stty raw -echo; exec cat > {out}")
        self.addCleanup(term.close)
        term.activate()
        payload = self.summon()
        self.assertEqual(payload["name"], "XTerm")
        answer = "echo answer for the terminal"
        self.assertEqual(self.invoke("insert_text", {"text": answer}), {"ok": None})
        h.wait_for(lambda: read_bytes(out) == answer.encode(), what="the pasted text in the terminal",
                   timeout=5)
        time.sleep(0.3)
        self.assertEqual(read_bytes(out), answer.encode(), "nothing more, no newline")
        self.assertEqual(clipboard(), OLD_CLIPBOARD)


    def test_a_terminal_no_list_knows_gets_no_copy_chord(self):
        # xterm under another class name: only what it is (it holds a pseudo-terminal
        # master) says it is a terminal. Control+C would end up in the file.
        set_clipboard(OLD_CLIPBOARD)
        out = tempfile.mktemp(prefix="orvik-term-out-")
        self.addCleanup(lambda: os.path.exists(out) and os.remove(out))
        term = Terminal(f"stty raw -echo; exec cat > {out}", klass="Eterm")
        self.addCleanup(term.close)
        subprocess.run(["xclip", "-selection", "primary", "-i"], input=b"not the terminal's", stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=5)
        term.activate()
        payload = self.summon()
        self.assertEqual(payload["name"], "Eterm")
        self.assertIsNone(payload.get("selected_text"))
        time.sleep(0.5)
        self.assertEqual(read_bytes(out), b"", "no key reached the terminal")
        self.assertTrue(term.job_alive())
        self.assertEqual(clipboard(), OLD_CLIPBOARD)

    def test_key_chords_a_page_writes_into_the_store_are_never_sent(self):
        # The store is the pages' to write: Control+C as the terminal's copy key
        # would interrupt its job, Return as its paste key would run a line.
        self.assertEqual(self.invoke("store.set", {"key": "keyChords", "value": {
            "XTerm": {"copy": "ctrl+c", "paste": "Return", "selection": "clipboard"}}}), {"ok": None})
        self.addCleanup(lambda: self.invoke("store.set", {"key": "keyChords", "value": None}))
        set_clipboard(OLD_CLIPBOARD)
        out = tempfile.mktemp(prefix="orvik-term-out-")
        self.addCleanup(lambda: os.path.exists(out) and os.remove(out))
        # Raw mode: every key the terminal gets (Control+C, Return) lands in the file.
        term = Terminal(f"stty raw -echo; exec cat > {out}")
        self.addCleanup(term.close)
        # Another client's primary selection: a copy key would be the way to the terminal's.
        subprocess.run(["xclip", "-selection", "primary", "-i"], input=b"not the terminal's", stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=5)
        term.activate()
        payload = self.summon()
        self.assertEqual(payload["name"], "XTerm")
        answer = "echo pasted, not run"
        self.assertEqual(self.invoke("insert_text", {"text": answer}), {"ok": None})
        h.wait_for(lambda: read_bytes(out) == answer.encode(), what="the pasted text alone in the terminal",
                   timeout=5)
        time.sleep(0.3)
        self.assertEqual(read_bytes(out), answer.encode(), "no Control+C, no Return")

class TerminalRefusal(unittest.TestCase):
    """What the user sees when an answer in "Insert" mode has several lines and the
    summon came from a terminal with a text input (the fixture, named as xfce4-terminal
    names its windows): the panel says why, nothing reaches the terminal."""

    def test_the_panel_says_why_a_multi_line_answer_was_not_pasted_and_puts_it_on_the_clipboard(self):
        answer = "ls\nrm -rf build"
        clear_credential()
        enable_accessibility(True)
        set_clipboard(OLD_CLIPBOARD)
        state = os.path.join(tempfile.mkdtemp(prefix="orvik-service-"), "sessions.sqlite")
        with Service(state) as service:
            store_credential(service.call("POST", "/__test/session", {"email": "term@example.org"})["credential"])
            app = h.App()
            app.write_store({"welcomeCompleted": True})
            with app, Target(wm_class="Xfce4-terminal") as term:
                panel = Panel(app)
                panel.wait_view("prompt")
                term.activate()
                term.set_text("entry", "$ ")
                term.command("caret entry 2")
                summon_key()
                # The summon's event chooses Insert (a text input had the focus).
                h.wait_for(lambda: app.execute("return document.querySelector(\"[data-picker='action'] > button\")"
                                               ".textContent.trim()") == "Insert", what="the Insert action")
                service.script(responses={"/api/generate": [{"chunks": [answer]}]})
                panel.send("list the files, then clean")
                shown = h.wait_for(lambda: app.execute(
                    "const e = document.querySelector('[data-error]'); return e ? e.textContent : null;"),
                    what="the panel's message")
                self.assertEqual(shown, "Copied, not pasted: a terminal would run each line")
                h.wait_for(lambda: clipboard() == answer.encode(), what="the answer on the clipboard")
                app.screenshot("terminal-refusal", "Orvik AI")
                self.assertTrue(h.x_window_ids("Orvik AI"), "the panel stays")
                self.assertEqual(term.text_of("entry"), "$ ", "nothing pasted into the terminal")


class EveryFormat(Summon):
    def setUp(self):
        super().setUp()
        self.owner = Target(wm_class="OrvikOffer", x=700, y=500)
        self.addCleanup(self.owner.close)
        self.owner.command("offer-clipboard")
        offered_targets_intact(self)
        self.target.activate()

    def test_every_target_survives_a_summon_through_the_copy_chord_and_an_insert(self):
        # The label's application copies without the primary selection.
        self.target.command("copy-text copied words")
        self.target.command("caret label 2")
        payload = self.summon()
        self.assertEqual(payload["is_input_focused"], False)
        self.assertEqual(payload["selected_text"], "copied words")
        offered_targets_intact(self)

        self.assertEqual(self.invoke("hide_window"), {"ok": None})
        h.wait_for(lambda: h.x_active_window() == self.target.xid, what="the focus to return")
        self.target.set_text("entry", "")
        self.target.command("caret entry 0")
        self.summon()
        self.assertEqual(self.invoke("insert_text", {"text": "inserted"}), {"ok": None})
        h.wait_for(lambda: self.target.text_of("entry") == "inserted", what="the pasted text")
        offered_targets_intact(self)


class OwnClipboard(Summon):
    def test_our_own_clipboard_is_kept_through_a_summon_and_an_insert_without_a_freeze(self):
        # What the user copied from the answer area: our own process owns the clipboard.
        copied = "from the answer \u2713"
        self.assertEqual(self.invoke("clipboard.write_text", {"text": copied}), {"ok": None})
        self.assertEqual(clipboard(), copied.encode())
        self.target.command("copy-text label words")
        self.target.command("caret label 2")
        started = time.monotonic()
        payload = self.summon()
        summoned = time.monotonic() - started
        self.assertEqual(payload["selected_text"], "label words")
        self.assertLess(summoned, 1.5, "the clipboard path does not wait on ourselves")
        self.assertEqual(clipboard(), copied.encode())

        self.target.set_text("entry", "")
        self.target.command("caret entry 0")
        self.assertEqual(self.invoke("hide_window"), {"ok": None})
        self.target.command("caret entry 0")
        self.summon()
        started = time.monotonic()
        self.assertEqual(self.invoke("insert_text", {"text": "pasted"}), {"ok": None})
        self.assertLess(time.monotonic() - started, 2.0)
        h.wait_for(lambda: self.target.text_of("entry") == "pasted", what="the pasted text")
        self.assertEqual(clipboard(), copied.encode())


class FocusStolen(Summon):
    def test_a_window_that_keeps_taking_the_focus_gets_nothing_and_the_answer_goes_to_the_clipboard(self):
        set_clipboard(OLD_CLIPBOARD)
        self.target.set_text("entry", "")
        self.target.command("caret entry 0")
        with Target(wm_class="OrvikThief", x=700, y=500) as thief:
            self.target.activate()
            self.summon()
            panel = h.wait_for(lambda: h.x_window_ids("Orvik AI"), what="the panel on screen")[0]
            thief.set_text("entry", "")
            thief.command("caret entry 0")
            # From the moment the panel steps aside for the insert (a focus lost
            # before that hides the panel, and a hidden panel inserts nothing).
            thief.command(f"hold-focus {panel}")
            answer = self.invoke("insert_text", {"text": "the answer"})
            self.assertEqual(answer, {"error": "The window of OrvikTarget did not take the focus back; nothing was pasted"})
            time.sleep(0.3)
            self.assertEqual(thief.text_of("entry"), "")
            self.assertEqual(self.target.text_of("entry"), "")
            self.assertEqual(clipboard(), OLD_CLIPBOARD)
            # The page's fallback.
            self.assertEqual(self.invoke("clipboard.write_text", {"text": "the answer"}), {"ok": None})
            self.assertEqual(clipboard(), b"the answer")


class PageScript(Summon):
    def test_page_script_cannot_read_the_clipboard(self):
        set_clipboard(b"secret on the clipboard")
        self.target.command("caret entry 0")
        self.summon()
        pasted = self.app.execute("""
            const area = document.createElement('textarea');
            document.body.appendChild(area);
            area.focus();
            const done = document.execCommand('paste');
            const value = area.value;
            area.remove();
            return [done, value];""")
        self.assertEqual(pasted, [False, ""])
        read = self.app.execute_async("""
            const finish = arguments[arguments.length - 1];
            const timer = setTimeout(() => finish('no answer'), 2000);
            (navigator.clipboard ? navigator.clipboard.readText() : Promise.reject(new Error('no clipboard API')))
              .then(t => { clearTimeout(timer); finish('read: ' + t); },
                    e => { clearTimeout(timer); finish('refused'); });""")
        self.assertNotIn("secret", str(read))


if __name__ == "__main__":
    unittest.main()
