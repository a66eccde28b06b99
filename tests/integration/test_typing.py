"""Typing instead of pasting, in the real program: an application that takes no
paste (the fixture with its Control+V dropped) gets the answer typed key by key,
non-ASCII characters its layout lacks and a line break included, when the user's
key-chord file says so, or after the panel offered it for a paste not taken."""

import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

import orvik_harness as h
from target_app import Target, clipboard, enable_accessibility, set_clipboard, summon_key
from test_desktop import OLD_CLIPBOARD, Summon
from test_panel import Panel, Service, clear_credential, store_credential

ANSWER = "Gr\u00fc\u00dfe \u2014 \u4f60\u597d\nzweite Zeile"


def keymap():
    """The keyboard mapping as xmodmap prints it: lent keys must come back empty."""
    return subprocess.run(["xmodmap", "-pke"], capture_output=True, text=True, timeout=10).stdout


def caps_lock_on():
    return "Caps Lock:   on" in subprocess.run(["xset", "q"], capture_output=True, text=True, timeout=10).stdout


class TypedFromTheKeyChordFile(Summon):
    def prepare_data(self, data_dir):
        os.makedirs(data_dir, exist_ok=True)
        with open(os.path.join(data_dir, "keychords.json"), "w") as f:
            json.dump({"orviktarget": {"type": True}}, f)

    def test_the_answer_is_typed_over_the_selection_and_the_clipboard_and_keymap_stay(self):
        self.target.command("paste-asks 0")
        self.target.set_text("textview", "old words stay")
        self.target.command("select textview 0 9")
        set_clipboard(OLD_CLIPBOARD)
        before = keymap()
        # Caps Lock on would type every letter in the other case: typing switches it off for the while.
        h.run("xdotool", "key", "Caps_Lock")
        self.addCleanup(lambda: caps_lock_on() and h.run("xdotool", "key", "Caps_Lock"))
        self.assertTrue(caps_lock_on())
        payload = self.summon()
        self.assertEqual(payload["selected_text"], "old words")
        started = time.monotonic()
        self.assertEqual(self.invoke("insert_text", {"text": ANSWER}), {"ok": None})
        # A figure, not a check: the whole insert, focus wait and lent keys' return included.
        print(f"\ntyping {len(ANSWER)} characters: insert_text took {time.monotonic() - started:.2f} s",
              file=sys.stderr)
        self.assertEqual(self.target.text_of("textview"), ANSWER + " stay")
        self.assertEqual(clipboard(), OLD_CLIPBOARD, "the clipboard is never touched when typing")
        self.assertEqual(keymap(), before, "every lent key is empty again")
        self.assertTrue(caps_lock_on(), "Caps Lock back as the user left it")

    def test_a_terminal_gets_one_line_typed_and_a_multi_line_answer_is_refused(self):
        out = tempfile.mktemp(prefix="orvik-typed-")
        self.addCleanup(lambda: os.path.exists(out) and os.remove(out))
        with open(os.path.join(self.app.data_dir, "keychords.json"), "w") as f:
            json.dump({"XTerm": {"type": True}}, f)
        # Raw mode: every key the terminal gets lands in the file, Return included.
        term = subprocess.Popen(["xterm", "-class", "XTerm", "-geometry", "60x10+100+120", "-e", "sh", "-c",
                                 f"stty raw -echo; exec cat > {out}"], env={**os.environ, "LC_ALL": "C.UTF-8"})
        self.addCleanup(term.terminate)
        xid = int(h.wait_for(lambda: (h.run("xdotool", "search", "--pid", str(term.pid), "--class", "XTerm")
                                      .stdout.split() or [None])[-1], what="the xterm window"))
        h.wait_for(lambda: os.path.exists(out), what="the job in the terminal")
        for text, expected in ((ANSWER, {"error": "Not pasted into XTerm: the answer has several lines, and a "
                                                  "terminal takes each line break as Enter"}),
                               ("echo gr\u00fc\u00dfe", {"ok": None})):
            h.run("xdotool", "windowactivate", "--sync", str(xid))
            h.wait_for(lambda: h.x_active_window() == xid, what="the xterm in front")
            self.app.execute("window.__rec = [];")
            self.summon()
            self.assertEqual(self.invoke("insert_text", {"text": text}), expected)
            if "error" in expected:
                self.invoke("hide_window")
        h.wait_for(lambda: open(out, "rb").read() == "echo gr\u00fc\u00dfe".encode(), what="the typed line", timeout=5)


class OfferedAfterAPasteNotTaken(unittest.TestCase):
    """What the user sees and does when the application took no paste: the panel comes
    back with the answer on the clipboard and offers to type it; the click types it and
    keeps the choice in the key-chord file."""

    def test_the_offer_types_the_answer_and_is_kept_for_the_next_insert(self):
        clear_credential()
        enable_accessibility(True)
        set_clipboard(OLD_CLIPBOARD)
        state = os.path.join(tempfile.mkdtemp(prefix="orvik-service-"), "sessions.sqlite")
        with Service(state) as service:
            store_credential(service.call("POST", "/__test/session", {"email": "type@example.org"})["credential"])
            app = h.App()
            app.write_store({"welcomeCompleted": True})
            with app, Target() as target:
                panel = Panel(app)
                panel.wait_view("prompt")
                target.command("paste-asks 0")
                target.set_text("textview", "")
                target.activate()
                target.command("caret textview 0")
                summon_key()
                h.wait_for(lambda: app.execute("return document.querySelector(\"[data-picker='action'] > button\")"
                                               ".textContent.trim()") == "Insert", what="the Insert action")
                service.script(responses={"/api/generate": [{"chunks": [ANSWER]}]})
                panel.send("greet in two languages")
                shown = h.wait_for(lambda: app.execute(
                    "const e = document.querySelector('[data-error]'); return e ? e.textContent : null;"),
                    what="the panel's message", timeout=20)
                self.assertEqual(shown, "Copied: OrvikTarget took no paste")
                self.assertTrue(h.x_window_ids("Orvik AI"), "the panel is back")
                h.wait_for(lambda: clipboard() == ANSWER.encode(), what="the answer on the clipboard")
                self.assertEqual(target.text_of("textview"), "")
                app.screenshot("type-instead-offer", "Orvik AI")

                panel.click_with_the_mouse("button[data-type-instead]", "Always type here")
                h.wait_for(lambda: target.text_of("textview") == ANSWER, what="the typed answer", timeout=15)
                self.assertFalse(h.x_window_ids("Orvik AI"), "the panel stepped aside")
                with open(os.path.join(app.data_dir, "keychords.json")) as f:
                    self.assertEqual(json.load(f), {"OrvikTarget": {"type": True}})


if __name__ == "__main__":
    unittest.main()
