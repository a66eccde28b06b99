"""The summon loop of the real program against a real GTK application: Ctrl+J
through XTest, the panel's placement, what the page receives, insertion,
hiding, focus and screenshots."""

import base64
import json
import os
import subprocess
import tempfile
import time
import unittest

import orvik_harness as h
from target_app import Target, clipboard, enable_accessibility, set_clipboard, summon_key

PANEL = "Orvik AI"
SETTINGS = "Settings - Orvik AI"
WELCOME = "Welcome to Orvik AI"
EVENTS = ["app_focused", "window_hidden", "request_accessibility"]
OLD_CLIPBOARD = "earlier \u2713 clipboard\n".encode()


def panel_geometry():
    ids = h.x_window_ids(PANEL)
    return h.x_geometry(ids[0]) if ids else None


def panel_settles_at(expect_x, expect_y_of, what):
    """Waits until the window manager has carried out the panel's move (it
    does so after the page already has the event); answers the geometry."""
    def placed():
        g = panel_geometry()
        return g if g and abs(g[0] - expect_x) <= 2 and abs(expect_y_of(g) ) <= 2 else None
    try:
        return h.wait_for(placed, timeout=5, what=what)
    except AssertionError:
        raise AssertionError(f"{what}: the panel is at {panel_geometry()}") from None


class Summon(unittest.TestCase):
    """One program and one target app per test, onboarding done."""

    extra_env = None
    wm_class = "OrvikTarget"

    def setUp(self):
        enable_accessibility(True)
        self.app = h.App(extra_env=self.extra_env)
        self.app.write_store({"welcomeCompleted": True})
        self.prepare_data(self.app.data_dir)
        self.app.start()
        self.addCleanup(self.app.stop)
        self.main = self.app.windows_by_label()["main"]
        self.app.switch(self.main)
        # Serialised in the page: the member order as the page sees it.
        self.app.execute("window.__rec = [];"
                         "for (const n of arguments[0]) window.orvik.listen(n, p => window.__rec.push([n, JSON.stringify(p)]));",
                         EVENTS)
        self.target = Target(wm_class=self.wm_class, y=self.target_y())
        self.addCleanup(self.target.close)
        self.target.activate()

    def prepare_data(self, data_dir):
        pass

    def target_y(self):
        return 300

    def events(self, name=None):
        rec = [(n, json.loads(p) if p is not None else None) for n, p in self.app.recorded()]
        return [p for n, p in rec if n == name] if name else [n for n, _ in rec]

    def summon(self):
        summon_key()
        try:
            h.wait_for(lambda: self.events("app_focused"), what="app_focused")
        except AssertionError as e:
            raise AssertionError(f"{e}\nevents the page saw: {self.events()}") from None
        return self.events("app_focused")[-1]

    def invoke(self, cmd, args=None):
        return self.app.invoke(cmd, args)


class CommandLine(Summon):
    """`orvik-ai --trigger` and a second start reach the running instance over the session bus."""

    def test_trigger_summons_the_running_instance_as_the_shortcut_does(self):
        self.target.command("select textview 0 5")
        r = subprocess.run([h.BINARY, "--trigger"], env=self.app.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 0, r.stderr)
        h.wait_for(lambda: self.events("app_focused"), what="app_focused")
        self.assertEqual(self.events("app_focused")[0],
                         {"pid": self.target.pid, "window_id": str(self.target.xid), "name": "OrvikTarget",
                          "selected_text": "First", "is_input_focused": True, "is_password_field": False})

    def test_a_second_start_hands_over_and_a_trigger_without_an_instance_says_so(self):
        r = subprocess.run([h.BINARY], env=self.app.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Orvik AI is already running", r.stderr)
        h.wait_for(lambda: self.events("app_focused"), what="app_focused from the second start")
        self.assertEqual(len(h.program_pids(self.app.driver.pid)), 1)
        # On a bus where no instance runs.
        r = subprocess.run(["dbus-run-session", "--", h.BINARY, "--trigger"], env=self.app.env, capture_output=True,
                           text=True, timeout=30)
        self.assertEqual(r.returncode, 1)
        self.assertIn("cannot summon Orvik AI: Orvik AI is not running", r.stderr)


class InputPath(Summon):
    def test_selection_in_the_text_view_places_the_panel_above_it_and_reaches_the_page(self):
        set_clipboard(OLD_CLIPBOARD)
        self.target.command("select textview 0 5")
        sel = self.target.rect("selection-rect")
        payload = self.summon()
        self.assertEqual(list(payload), ["pid", "window_id", "name", "selected_text", "is_input_focused",
                                         "is_password_field"])
        self.assertEqual(payload, {"pid": self.target.pid, "window_id": str(self.target.xid), "name": "OrvikTarget",
                                   "selected_text": "First", "is_input_focused": True, "is_password_field": False})
        # The bottom edge 5 points above the selection, the left edges aligned.
        panel_settles_at(sel[0], lambda g: g[1] + g[3] - (sel[1] - 5), f"the panel above {sel}")
        self.assertEqual(clipboard(), OLD_CLIPBOARD)
        self.assertEqual(self.events(), ["app_focused"])

    def test_a_password_entry_is_left_alone(self):
        # GTK gives bullets for a hidden entry's text, which still tell the length.
        set_clipboard(OLD_CLIPBOARD)
        self.target.set_text("entry", "hunter2secret")
        self.target.command("hidden entry 1")
        self.target.command("select entry 0 13")
        payload = self.summon()
        self.assertEqual((payload["is_input_focused"], payload["is_password_field"], payload["selected_text"]),
                         (True, True, None))
        self.assertEqual(self.invoke("window.screenshot", {"windowId": str(self.target.xid)}),
                         {"error": "Password fields are left alone"})
        self.assertEqual(self.invoke("insert_text", {"text": "not here"}), {"error": "Password fields are left alone"})
        self.assertIsNotNone(panel_geometry(), "the answer stays in the panel")
        self.assertEqual(self.target.text_of("entry"), "hunter2secret")
        self.assertEqual(clipboard(), OLD_CLIPBOARD)

    def test_summon_key_while_shown_hides_the_panel_and_gives_the_focus_back(self):
        self.target.command("caret entry 0")
        self.summon()
        h.wait_for(lambda: h.x_active_window() != self.target.xid, what="the panel to take the focus")
        summon_key()
        h.wait_for(lambda: panel_geometry() is None, what="the panel to hide")
        h.wait_for(lambda: h.x_active_window() == self.target.xid, what="the focus to return")
        time.sleep(0.3)
        self.assertEqual(self.events(), ["app_focused", "window_hidden"])

    def test_hide_window_gives_the_focus_back(self):
        self.target.command("caret entry 0")
        self.summon()
        h.wait_for(lambda: h.x_active_window() != self.target.xid, what="the panel to take the focus")
        self.assertEqual(self.invoke("hide_window"), {"ok": None})
        h.wait_for(lambda: h.x_active_window() == self.target.xid, what="the focus to return")
        self.assertIsNone(panel_geometry())

    def test_insert_text_pastes_at_the_caret_and_restores_the_clipboard(self):
        set_clipboard(OLD_CLIPBOARD)
        self.target.set_text("entry", "<>")
        self.target.command("caret entry 1")
        payload = self.summon()
        self.assertTrue(payload["is_input_focused"])
        text = "r\u00e9ponse \u2713 \U0001F600 \u4e2d\u6587"
        self.assertEqual(self.invoke("insert_text", {"text": text}), {"ok": None})
        h.wait_for(lambda: self.target.text_of("entry") == f"<{text}>", what="the pasted text")
        self.assertEqual(clipboard(), OLD_CLIPBOARD)
        self.assertEqual(h.x_active_window(), self.target.xid)
        self.assertIsNone(panel_geometry())

    def test_focus_moving_to_a_third_application_hides_the_panel_once(self):
        with Target(wm_class="OrvikThird", x=700, y=500) as third:
            self.target.activate()
            self.target.command("caret entry 0")
            self.summon()
            h.wait_for(lambda: h.x_active_window() != self.target.xid, what="the panel to take the focus")
            x, y, w, hgt, _ = h.x_geometry(third.xid)
            h.run("xdotool", "mousemove", str(x + w // 2), str(y + hgt - 20), "click", "1")
            h.wait_for(lambda: panel_geometry() is None, what="the panel to hide")
            time.sleep(0.5)
            self.assertEqual(self.events(), ["app_focused", "window_hidden"])
            self.assertEqual(h.x_active_window(), third.xid)


class FreshAfterChanges(Summon):
    """Between summons the program keeps what AT-SPI events keep true (the
    application, its focused object, the object's role); every capture must
    still see what changed since the one before."""

    def summon_again(self, target=None, placed_above=None):
        before = len(self.events("app_focused"))
        summon_key()
        h.wait_for(lambda: len(self.events("app_focused")) > before, what="app_focused")
        payload = self.events("app_focused")[-1]
        if placed_above:
            # The bottom edge 5 points above the selection, the left edges aligned.
            sel = placed_above
            panel_settles_at(sel[0], lambda g: g[1] + g[3] - (sel[1] - 5), f"the panel above {sel}")
        self.assertEqual(self.invoke("hide_window"), {"ok": None})
        h.wait_for(lambda: h.x_active_window() == (target or self.target).xid, what="the focus to return")
        return payload

    def test_the_selection_the_editable_state_and_the_role_of_the_focused_widget(self):
        steps = [  # commands, then what the page gets: input?, selected text
            (["select textview 0 5"], True, "First"),
            (["select textview 6 10"], True, "line"),
            (["editable textview 0", "select textview 0 5"], False, "First"),
            (["editable textview 1"], True, "First"),
            (["select label 4 9"], False, "quick"),
            (["role label terminal"], True, "quick"),
            (["role label label"], False, "quick"),
        ]
        for commands, is_input, selected in steps:
            with self.subTest(commands=commands):
                for c in commands:
                    self.target.command(c)
                # The anchor is read again too: the panel sits above the text view's selection.
                sel = self.target.rect("selection-rect") if commands[0].startswith("select textview") else None
                payload = self.summon_again(placed_above=sel)
                self.assertEqual((payload["is_input_focused"], payload["selected_text"]), (is_input, selected))

    def test_the_focus_moving_to_another_widget_and_another_application(self):
        self.target.command("select textview 0 5")
        self.assertEqual(self.summon_again()["selected_text"], "First")
        self.target.set_text("entry", "hello world")
        self.target.command("select entry 6 11")
        self.assertEqual(self.summon_again()["selected_text"], "world")
        with Target(wm_class="OrvikThird", x=700, y=500) as third:
            third.activate()
            third.set_text("entry", "other app")
            third.command("select entry 0 5")
            payload = self.summon_again(third)
            self.assertEqual((payload["pid"], payload["name"], payload["selected_text"], payload["is_input_focused"]),
                             (third.pid, "OrvikThird", "other", True))
            # The entry gave up its selection with the primary selection.
            self.target.activate()
            payload = self.summon_again()
            self.assertEqual((payload["pid"], payload["selected_text"], payload["is_input_focused"]),
                             (self.target.pid, None, True))

    def test_the_application_restarting(self):
        self.target.command("select textview 0 5")
        first = self.summon_again()
        self.target.close()
        self.target = Target(wm_class=self.wm_class, y=self.target_y())
        self.addCleanup(self.target.close)
        self.target.activate()
        self.target.set_text("textview", "Restarted text")
        self.target.command("select textview 0 9")
        payload = self.summon_again()
        self.assertNotEqual(payload["pid"], first["pid"])
        self.assertEqual((payload["pid"], payload["window_id"], payload["selected_text"], payload["is_input_focused"]),
                         (self.target.pid, str(self.target.xid), "Restarted", True))


class PanelLife(Summon):
    """The panel survives what the window manager and the desktop do to it."""

    def shown_panel(self):
        self.target.command("caret entry 0")
        self.summon()
        h.wait_for(lambda: h.x_active_window() not in (None, self.target.xid), what="the panel to take the focus")
        return h.x_window_ids(PANEL)[0]

    def test_window_manager_close_hides_the_panel_and_the_next_summon_shows_it_again(self):
        self.shown_panel()
        h.run("xdotool", "key", "alt+F4")
        h.wait_for(lambda: panel_geometry() is None, what="the panel to hide")
        h.wait_for(lambda: h.x_active_window() == self.target.xid, what="the focus to return")
        self.assertEqual(self.events(), ["app_focused", "window_hidden"])
        summon_key()
        h.wait_for(lambda: len(self.events("app_focused")) == 2, what="the second app_focused")
        h.wait_for(lambda: panel_geometry() is not None, what="the panel to show again")

    def test_window_manager_close_hides_the_settings_window_which_opens_again(self):
        self.assertEqual(self.invoke("open_settings_window"), {"ok": None})
        settings = h.wait_for(lambda: h.x_window_ids(SETTINGS), what="the settings window")[0]
        h.wait_for(lambda: h.x_active_window() == settings, what="the settings window to take the focus")
        h.run("xdotool", "key", "alt+F4")
        h.wait_for(lambda: not h.x_window_ids(SETTINGS), what="the settings window to hide")
        self.assertEqual(h.x_any_window_ids(SETTINGS), [settings], "hidden, not destroyed")
        self.assertEqual(self.invoke("open_settings_window"), {"ok": None})
        h.wait_for(lambda: h.x_window_ids(SETTINGS) == [settings], what="the same settings window again")

    def test_summon_key_while_the_settings_window_has_the_focus_leaves_it_shown(self):
        # The key grab moves the focus away in grab mode: no focus loss.
        self.assertEqual(self.invoke("open_settings_window"), {"ok": None})
        settings = h.wait_for(lambda: h.x_window_ids(SETTINGS), what="the settings window")[0]
        h.wait_for(lambda: h.x_active_window() == settings, what="the settings window to take the focus")
        self.summon()
        time.sleep(0.5)
        self.assertEqual(h.x_window_ids(SETTINGS), [settings])

    def test_insert_text_with_no_application_to_return_to_answers_an_error_and_pastes_nothing(self):
        set_clipboard(OLD_CLIPBOARD)
        self.shown_panel()
        self.target.close()  # the application the panel was summoned from has quit
        typed = "return document.activeElement && 'value' in document.activeElement ? document.activeElement.value : null;"
        before = self.app.execute(typed)
        answer = self.invoke("insert_text", {"text": "nowhere to go"})
        self.assertIn("error", answer, answer)
        time.sleep(0.5)
        self.assertEqual(self.app.execute(typed), before, "nothing pasted into the panel")
        self.assertEqual(clipboard(), OLD_CLIPBOARD)

    def test_the_panel_is_off_the_screen_before_the_paste_chord_arrives(self):
        self.target.set_text("entry", "")
        panel = self.shown_panel()
        self.target.command(f"watch {panel}")
        self.assertEqual(self.invoke("insert_text", {"text": "pasted"}), {"ok": None})
        h.wait_for(lambda: self.target.text_of("entry") == "pasted", what="the pasted text")
        self.assertEqual(self.target.command("paste-saw"), "unmapped")


class Onboarding(Summon):
    def prepare_data(self, data_dir):
        with open(os.path.join(data_dir, "store.json"), "w") as f:
            f.write("{}")

    def test_window_manager_close_hides_the_welcome_window_without_destroying_it(self):
        welcome = h.wait_for(lambda: h.x_window_ids(WELCOME), what="the welcome window")[0]
        h.run("xdotool", "windowactivate", "--sync", str(welcome))
        h.run("xdotool", "key", "alt+F4")
        h.wait_for(lambda: not h.x_window_ids(WELCOME), what="the welcome window to hide")
        time.sleep(0.3)
        self.assertEqual(h.x_any_window_ids(WELCOME), [welcome], "hidden, not destroyed")


class NearTheTop(Summon):
    def target_y(self):
        return 0

    def test_without_room_above_the_panel_goes_below_the_selection(self):
        self.target.command("select textview 0 5")
        sel = self.target.rect("selection-rect")
        self.summon()
        panel_settles_at(sel[0], lambda g: g[1] - (sel[1] + sel[3] + 5), f"the panel below {sel}")


class ClipboardPath(Summon):
    def test_selection_in_a_label_comes_from_the_primary_selection_and_the_clipboard_keeps_its_bytes(self):
        set_clipboard(OLD_CLIPBOARD)
        self.target.command("select label 4 9")
        payload = self.summon()
        self.assertEqual(payload["is_input_focused"], False)
        self.assertEqual(payload["selected_text"], "quick")
        self.assertEqual(clipboard(), OLD_CLIPBOARD)


class Screenshot(Summon):
    def prepare_data(self, data_dir):
        os.makedirs(data_dir, exist_ok=True)
        with open(os.path.join(data_dir, "screen-capture-consent"), "w") as f:
            f.write("allowed\n")

    def test_screenshot_of_the_target_window_decodes_to_a_png_of_its_size_and_is_removed(self):
        self.target.command("caret entry 0")
        payload = self.summon()
        shot = self.invoke("window.screenshot", {"windowId": payload["window_id"]})
        self.assertIn("ok", shot, shot)
        path = shot["ok"]
        self.assertTrue(os.path.exists(path))
        encoded = self.invoke("read_screenshot_as_base64", {"path": path})
        png = base64.b64decode(encoded["ok"], validate=True)
        self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
        width, height = int.from_bytes(png[16:20], "big"), int.from_bytes(png[20:24], "big")
        _, _, w, hgt, _ = h.x_geometry(self.target.xid)
        self.assertEqual((width, height), (w, hgt))
        self.assertFalse(os.path.exists(path))

    def test_the_image_library_is_loaded_by_the_first_resize(self):
        (pid,) = h.program_pids(self.app.driver.pid)

        def maps_image_library():
            with open(f"/proc/{pid}/maps") as f:
                return "/libvips.so" in f.read()

        self.assertFalse(maps_image_library(), "mapped at start")
        self.target.command("caret entry 0")
        shot = self.invoke("window.screenshot", {"windowId": self.summon()["window_id"]})
        encoded = self.invoke("read_screenshot_as_base64", {"path": shot["ok"]})
        self.assertFalse(maps_image_library(), "mapped by the screenshot")
        resized = self.invoke("resize_image", {"base64Image": encoded["ok"]})
        self.assertIn("ok", resized, resized)
        png = base64.b64decode(resized["ok"], validate=True)
        self.assertEqual(png[16:24], base64.b64decode(encoded["ok"])[16:24], "a small window keeps its size")
        self.assertTrue(maps_image_library())


def private_bus_without_accessibility():
    """A session bus of its own that can start no services: no AT-SPI bus."""
    folder = tempfile.mkdtemp(prefix="orvik-bus-")
    config = os.path.join(folder, "bus.conf")
    with open(config, "w") as f:
        f.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir={folder}</listen>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>""")
    proc = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address"],
                            stdout=subprocess.PIPE, text=True)
    address = proc.stdout.readline().strip()
    return proc, address


class WithoutAccessibilityBus(Summon):
    def setUp(self):
        self.bus, address = private_bus_without_accessibility()
        self.addCleanup(self.bus.wait)
        self.addCleanup(self.bus.terminate)
        self.extra_env = {"DBUS_SESSION_BUS_ADDRESS": address}
        super().setUp()

    def test_the_panel_still_shows_centred_and_asks_for_accessibility(self):
        self.target.command("select textview 0 5")
        summon_key()
        h.wait_for(lambda: self.events("request_accessibility"), what="request_accessibility")
        self.assertEqual(self.events(), ["request_accessibility"])
        sw, sh = h.screen_size()
        g = panel_geometry()
        panel_settles_at((sw - g[2]) // 2, lambda g: g[1] - (sh - g[3]) // 2, "the panel centred")


if __name__ == "__main__":
    unittest.main()
