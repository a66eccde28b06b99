"""The real program on a headless Sway (Wayland, no X11): it starts and stays
up, Ctrl+J (through a virtual keyboard) over a GTK 3 text view reaches the
page with what is in front, `orvik-ai --trigger` summons as Ctrl+J does, and
a user's own Ctrl+J binding is left alone. The panel shows above the
selection and takes the keys; an answer is pasted into the text view with the
clipboard's every type back, and nowhere when the focus does not come back."""

import base64
import json
import os
import signal
import subprocess
import sys
import threading
import time
import unittest

import orvik_harness as h
from sway_session import Sway
from wayland_session import OLD_CLIPBOARD, TARGET_ID, OnWayland, WaylandTarget, panel_box


def read_ppm(data):
    """(width, height, rows of RGB bytes) of a binary PPM (P6, maxval 255)."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    w, hgt = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:]
    return w, hgt, [pixels[y * w * 3:(y + 1) * w * 3] for y in range(hgt)]


class OnSway(OnWayland):
    user_config = None  # Debian's default configuration, as a new user has it
    hide_sway = False  # True: the program does not know the compositor is Sway

    @classmethod
    def start_desktop(cls):
        cls.sway = Sway(cls.user_config).start()
        return cls.sway

    def app_env(self):
        env = self.sway.env()
        if self.hide_sway:
            env.update(SWAYSOCK="", XDG_CURRENT_DESKTOP="Elsewhere")
        return env

    def tree(self):
        return json.loads(self.sway.msg("-t", "get_tree"))

    def focused_view(self):
        def walk(n):
            if n.get("focused") and n.get("pid"):
                return n
            for c in n.get("nodes", []) + n.get("floating_nodes", []):
                if found := walk(c):
                    return found
            return None
        return walk(self.tree())

    def target_in_front(self):
        target = WaylandTarget(self.sway.env())
        self.addCleanup(target.close)
        h.wait_for(lambda: (self.focused_view() or {}).get("pid") == target.pid, what="the target to have the focus")
        return target

    def grim(self, name=None):
        """The screen as rows of RGB bytes; also a PNG in the test output when named."""
        env = dict(os.environ, **self.sway.env())
        if name:
            subprocess.run(["grim", os.path.join(h.output_dir(), name + ".png")], env=env, check=True, timeout=30)
        ppm = subprocess.run(["grim", "-t", "ppm", "-"], env=env, check=True, capture_output=True, timeout=30).stdout
        return read_ppm(ppm)[2]

    def settled_panel_box(self, before, area):
        """The panel's box within `area`: what differs from the screen `before` the summon,
        once two pictures in a row agree on it."""
        boxes = []

        def settled():
            boxes.append(panel_box(before, self.grim(), area))
            return len(boxes) > 2 and boxes[-1] is not None and boxes[-1] == boxes[-2] and boxes[-1]
        return h.wait_for(settled, what="the panel on the screen", timeout=10)

    def view_of(self, pid):
        def walk(n):
            if n.get("pid") == pid:
                return n
            for c in n.get("nodes", []) + n.get("floating_nodes", []):
                if found := walk(c):
                    return found
            return None
        return walk(self.tree())

    def selection_on_screen(self, target):
        """The selection's start (x, y) on the layout: the window's surface origin plus its own coordinates."""
        x, y, _, _ = (int(v) for v in target.command("rect").split())
        view = self.view_of(target.pid)
        return view["rect"]["x"] + view["window_rect"]["x"] + x, view["rect"]["y"] + view["window_rect"]["y"] + y


class DefaultConfiguration(OnSway):
    def test_starts_and_ctrl_j_over_a_text_view_gives_the_page_the_app_in_front(self):
        self.assert_stays_up()
        self.assertNotIn("the Ctrl+J shortcut", self.stderr())
        target = self.target_in_front()
        view = self.focused_view()
        target.command("select 0 5")

        self.sway.key("-M", "ctrl", "j", "-m", "ctrl")
        self.wait_events(["app_focused"])
        payload = self.events("app_focused")[0]
        self.assertEqual(payload["pid"], target.pid)
        self.assertEqual(payload["name"], TARGET_ID)
        self.assertEqual(payload["window_id"], str(view["id"]))
        self.assertEqual(payload["selected_text"], "First")
        self.assertTrue(payload["is_input_focused"])

        # The command line toggles as the key does: the shown panel hides.
        self.trigger()
        self.wait_events(["app_focused", "window_hidden"])
        # No tray host here: no stand-in icon either (X11's tray only), so nothing for GTK to warn about.
        self.assertNotIn("gtk_widget_get_scale_factor", self.log())
        self.assertIn("Tray icon not shown", self.stderr())

    def test_ctrl_j_goes_back_to_the_apps_when_the_program_quits(self):
        # Quit as a session's end asks it (the driver's own stop kills the program outright).
        pids = h.program_pids(self.app.driver.pid)
        self.assertEqual(len(pids), 1)
        os.kill(pids[0], signal.SIGTERM)
        h.wait_for(lambda: not h.program_pids(self.app.driver.pid), what="the program to quit")
        watch = subprocess.Popen(["timeout", "3", "swaymsg", "-s", self.sway.ipc, "-t", "subscribe", "-m", '["binding"]'],
                                 stdout=subprocess.PIPE, text=True)
        time.sleep(0.5)
        self.sway.key("-M", "ctrl", "j", "-m", "ctrl")
        out, _ = watch.communicate(timeout=10)
        self.assertNotIn("orvik-ai-summon", out)


class ThePanel(OnSway):
    def summon_over_selection(self, target):
        target.command("select 0 5")
        before = self.grim()
        self.sway.key("-M", "ctrl", "j", "-m", "ctrl")
        self.wait_events(["app_focused"])
        return before

    def test_shows_5_points_above_the_selection_takes_the_keys_and_escape_hides_it(self):
        target = self.target_in_front()
        before = self.summon_over_selection(target)
        sel_x, sel_y = self.selection_on_screen(target)
        view = self.view_of(target.pid)
        area = (view["rect"]["x"] + view["window_rect"]["x"], view["rect"]["y"] + view["window_rect"]["y"],
                view["window_rect"]["width"], view["window_rect"]["height"])
        box = self.settled_panel_box(before, area)
        self.grim("sway-panel-over-text-view")
        self.assertEqual((box[0], box[3]), (sel_x, sel_y - 5),
                         f"the panel's left edge at the selection's, its bottom 5 points above it: {box}")
        # Typed at once, with no click: the panel has the keyboard.
        self.sway.key("hello")
        h.wait_for(lambda: self.keys_in_page() == "hello", timeout=3,
                   what="the typed keys in the panel's page")
        self.sway.key("-k", "Escape")
        self.wait_events(["app_focused", "window_hidden"])
        h.wait_for(lambda: panel_box(before, self.grim(), area) is None, what="the panel off the screen")
        # The keyboard is the text view's again.
        self.sway.key("X")
        h.wait_for(lambda: target.command("text").startswith("X line"), what="a key typed into the text view")

    def test_hides_when_the_user_moves_to_another_window(self):
        other = WaylandTarget(self.sway.env(), "OrvikOther")
        self.addCleanup(other.close)
        target = self.target_in_front()
        self.summon_over_selection(target)
        # As Sway's own key bindings move the focus (Mod+Left and the like).
        self.sway.msg(f"[con_id={self.view_of(other.pid)['id']}] focus")
        self.wait_events(["app_focused", "window_hidden"])
        self.assertEqual((self.focused_view() or {}).get("pid"), other.pid)


class Insertion(OnSway):
    def test_pastes_into_the_text_view_and_every_clipboard_type_comes_back(self):
        target = self.target_in_front()
        self.own_clipboard(OLD_CLIPBOARD)
        target.command("select 0 5")
        self.sway.key("-M", "ctrl", "j", "-m", "ctrl")
        self.wait_events(["app_focused"])
        started = time.monotonic()
        answer = self.app.invoke("insert_text", {"text": "Hello"})
        took = time.monotonic() - started
        self.assertEqual(answer, {"ok": None})
        h.wait_for(lambda: target.command("text") == "Hello line of the target\\nSecond line\\n",
                   what="the answer in the text view")
        self.assertEqual(self.clipboard(), OLD_CLIPBOARD)
        print(f"\n[figure] insert_text on Sway: {took * 1000:.0f} ms", file=sys.stderr)

    def test_a_window_that_takes_the_focus_back_gets_nothing_and_the_clipboard_stays(self):
        thief = WaylandTarget(self.sway.env(), "OrvikThief")
        self.addCleanup(thief.close)
        target = self.target_in_front()
        self.own_clipboard(OLD_CLIPBOARD)
        target.command("select 0 5")
        self.sway.key("-M", "ctrl", "j", "-m", "ctrl")
        self.wait_events(["app_focused"])
        thief_id, target_id = self.view_of(thief.pid)["id"], self.view_of(target.pid)["id"]
        # Whenever the target gets the focus, the thief takes it at once.
        watch = subprocess.Popen(["swaymsg", "-s", self.sway.ipc, "-t", "subscribe", "-m", '["window"]'],
                                 stdout=subprocess.PIPE, text=True)
        self.addCleanup(watch.kill)

        def steal():
            for line in watch.stdout:
                event = json.loads(line)
                if event.get("change") == "focus" and event["container"]["id"] == target_id:
                    self.sway.msg(f"[con_id={thief_id}] focus")
        threading.Thread(target=steal, daemon=True).start()
        time.sleep(0.3)

        answer = self.app.invoke("insert_text", {"text": "the answer"})
        self.assertEqual(answer, {"error": f"The window of {TARGET_ID} did not take the focus back; nothing was pasted"})
        time.sleep(0.3)
        self.assertEqual(target.command("text"), "First line of the target\\nSecond line\\n")
        self.assertEqual(thief.command("text"), "First line of the target\\nSecond line\\n")
        self.assertEqual(self.clipboard(), OLD_CLIPBOARD)


class PrimarySelection(OnSway):
    def test_an_apps_selection_comes_through_primary_where_that_app_owns_it(self):
        # Apps that tell the accessibility bus nothing, with no copy chord (the user's choice):
        # their selection can come from nothing but the primary selection.
        with open(os.path.join(self.app.data_dir, "keychords.json"), "w") as f:
            json.dump({name: {"paste": "ctrl+v", "copy": None} for name in (TARGET_ID, "OrvikOther")}, f)
        quiet = dict(self.sway.env(), NO_AT_BRIDGE="1")
        target = WaylandTarget(quiet)
        self.addCleanup(target.close)
        h.wait_for(lambda: (self.focused_view() or {}).get("pid") == target.pid, what="the target to have the focus")
        target.command("select 0 5")
        h.wait_for(lambda: self.clipboard(primary=True).get("text/plain;charset=utf-8") == b"First",
                   what="the text view's selection as the primary selection")
        self.sway.key("-M", "ctrl", "j", "-m", "ctrl")
        self.wait_events(["app_focused"])
        payload = self.events("app_focused")[0]
        self.assertEqual((payload["name"], payload["selected_text"], payload["is_input_focused"]),
                         (TARGET_ID, "First", False), payload)
        self.sway.key("-k", "Escape")
        self.wait_events(["app_focused", "window_hidden"])

        # Another app in front, with no selection of its own: the target's is not taken for its.
        other = WaylandTarget(quiet, "OrvikOther")
        self.addCleanup(other.close)
        h.wait_for(lambda: (self.focused_view() or {}).get("pid") == other.pid, what="the other app to have the focus")
        self.assertEqual(self.clipboard(primary=True).get("text/plain;charset=utf-8"), b"First")
        self.sway.key("-M", "ctrl", "j", "-m", "ctrl")
        self.wait_events(["app_focused", "window_hidden", "app_focused"])
        payload = self.events("app_focused")[1]
        self.assertEqual((payload["name"], payload["selected_text"]), ("OrvikOther", None), payload)


class Screenshot(OnSway):
    def test_the_captured_window_comes_as_a_png_of_its_size(self):
        with open(os.path.join(self.app.data_dir, "screen-capture-consent"), "w") as f:
            f.write("allowed\n")
        target = self.target_in_front()
        target.command("select 0 5")
        self.sway.key("-M", "ctrl", "j", "-m", "ctrl")
        self.wait_events(["app_focused"])
        window_id = self.events("app_focused")[0]["window_id"]
        shot = self.app.invoke("window.screenshot", {"windowId": window_id})
        self.assertIn("ok", shot, shot)
        png = base64.b64decode(self.app.invoke("read_screenshot_as_base64", {"path": shot["ok"]})["ok"], validate=True)
        self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
        view = self.view_of(target.pid)
        size = int.from_bytes(png[16:20], "big"), int.from_bytes(png[20:24], "big")
        self.assertEqual(size, (view["window_rect"]["width"], view["window_rect"]["height"]))
        with open(os.path.join(h.output_dir(), "sway-window-screenshot.png"), "wb") as f:
            f.write(png)
        # Gone from the screen since the summon: said, not a picture of something else.
        target.close()
        h.wait_for(lambda: self.view_of(target.pid) is None, what="the window to close")
        self.assertEqual(self.app.invoke("window.screenshot", {"windowId": window_id}),
                         {"error": f"The window {window_id} is not on screen"})


class UsersOwnCtrlJ(OnSway):
    # A user who bound Ctrl+J to something of theirs.
    user_config = "bindsym Ctrl+j exec touch {runtime}/ctrl-j-ran\n"

    def test_leaves_the_users_binding_says_how_to_bind_the_trigger_and_the_trigger_summons(self):
        self.assert_stays_up()
        self.assertIn("your Sway configuration already binds Ctrl+J", self.stderr())
        self.assertIn("orvik-ai --trigger", self.stderr())
        self.assertEqual(self.stderr().count("the Ctrl+J shortcut"), 1)
        self.target_in_front()

        self.sway.key("-M", "ctrl", "j", "-m", "ctrl")
        h.wait_for(lambda: os.path.exists(os.path.join(self.sway.runtime, "ctrl-j-ran")), what="the user's binding")
        time.sleep(1)
        self.assertEqual(self.events(), [])

        took = self.trigger()
        self.wait_events(["app_focused"])
        self.assertEqual(self.events("app_focused")[0]["name"], TARGET_ID)
        print(f"\n[figure] orvik-ai --trigger on Sway: {took * 1000:.0f} ms to return", file=sys.stderr)


class WithoutSwaysIpc(OnSway):
    """A wlroots desktop without Sway's IPC (as Hyprland and river are): the app in front, its
    window, activation and the focus check come from the compositor's window list for task
    bars, which tells no pid and no place."""

    def app_env(self):
        return dict(self.sway.env(), SWAYSOCK="")

    def summon(self, target):
        target.command("select 0 5")
        self.trigger()
        self.wait_events(["app_focused"])
        return self.events("app_focused")[0]

    def test_the_trigger_gives_the_app_in_front_and_the_panel_opens_centred_saying_why(self):
        err = self.stderr()
        limits = [line for line in err.splitlines()
                  if line.startswith("Unavailable on this desktop:") and "placing the panel at the selection" in line]
        self.assertEqual(len(limits), 1, err)
        self.assertIn("Start Orvik AI inside your Sway session, where SWAYSOCK is set", limits[0])
        self.assertIn("the Ctrl+J shortcut: Orvik AI binds it through Sway's IPC", err)
        self.assertNotIn("inserting answers", err)
        target = self.target_in_front()
        view = h.wait_for(lambda: self.view_of(target.pid), what="the target in Sway's tree")
        # The window's content right of the selection (which turns grey in rows the panel spans).
        area = (view["rect"]["x"] + view["window_rect"]["x"] + 200, view["rect"]["y"] + view["window_rect"]["y"],
                view["window_rect"]["width"] - 200, view["window_rect"]["height"])
        # The target as drawn: two pictures alike within the area, before the summon.
        last = [None]

        def drawn():
            shot = self.grim()
            alike = last[0] is not None and panel_box(last[0], shot, area) is None
            last[0] = shot
            return alike and shot
        before = h.wait_for(drawn, what="the target drawn")
        payload = self.summon(target)
        self.assertEqual((payload["pid"], payload["name"], payload["selected_text"], payload["is_input_focused"]),
                         (target.pid, TARGET_ID, "First", True), payload)
        self.assertTrue(payload["window_id"], payload)
        setup = self.app.invoke("desktop.setup", {})["ok"]
        self.assertEqual(setup["limits"], limits[0][len("Unavailable on this desktop: "):])
        self.assertIn("the panel opens in the middle of the screen", setup["placement"])
        # No window's place is known: centred on the output, not at a guess.
        output = json.loads(self.sway.msg("-t", "get_outputs"))[0]["rect"]
        box = self.settled_panel_box(before, area)
        self.grim("sway-no-ipc-panel-centred")
        centre = ((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
        self.assertLessEqual(abs(centre[0] - output["width"] / 2), 2, box)
        self.assertLessEqual(abs(centre[1] - output["height"] / 2), 2, box)
        # The panel has the keyboard; a move to another window hides it.
        self.sway.key("hi")
        h.wait_for(lambda: self.keys_in_page() == "hi", timeout=3, what="the typed keys in the panel's page")
        other = WaylandTarget(self.sway.env(), "OrvikOther")
        self.addCleanup(other.close)
        view = h.wait_for(lambda: self.view_of(other.pid), what="the other window in Sway's tree")
        self.sway.msg(f"[con_id={view['id']}] focus")
        self.wait_events(["app_focused", "window_hidden"])

    def test_insert_activates_the_window_checks_its_focus_and_pastes(self):
        target = self.target_in_front()
        self.own_clipboard(OLD_CLIPBOARD)
        self.summon(target)
        # The panel holds the keyboard: no window is the active one until the answer goes back.
        started = time.monotonic()
        self.assertEqual(self.app.invoke("insert_text", {"text": "Hello"}), {"ok": None}, self.stderr()[-2000:])
        print(f"\n[figure] insert_text on Sway without its IPC: {(time.monotonic() - started) * 1000:.0f} ms",
              file=sys.stderr)
        h.wait_for(lambda: target.command("text") == "Hello line of the target\\nSecond line\\n",
                   what="the answer in the text view")
        self.assertEqual(self.clipboard(), OLD_CLIPBOARD)
        self.assertEqual((self.focused_view() or {}).get("pid"), target.pid)


class WelcomeWithoutSwaysIpc(OnSway):
    store = {}  # a first start

    def app_env(self):
        return dict(self.sway.env(), SWAYSOCK="")

    def test_the_permission_step_says_what_this_desktop_lacks_and_what_to_do(self):
        said = [line for line in self.stderr().splitlines() if line.startswith("Unavailable on this desktop:")
                and "placing the panel" in line]
        self.assertEqual(len(said), 1, self.stderr())
        self.app.switch(self.app.windows_by_label()["welcome"])
        step = "const v = document.querySelector('[data-view=welcome]'); return v && v.dataset.step;"
        h.wait_for(lambda: self.app.execute(step) == "1", what="step 1")
        self.app.click_button("Get Started")
        self.app.click_button("Continue")
        h.wait_for(lambda: self.app.execute(step) == "3", what="the permission step")
        note = h.wait_for(lambda: self.app.execute(
            "const n = document.querySelector('[data-desktop-limits]'); return n && n.textContent;"),
            what="the note of what this desktop lacks")
        self.assertEqual(note, said[0])
        # The step is taller than the window here: it scrolls, from its heading to the note.
        visible = ("const s = document.querySelector('[data-view=welcome] > div'); s.scrollTop = arguments[0];"
                   "const v = s.getBoundingClientRect(), r = document.querySelector(arguments[1]).getBoundingClientRect();"
                   "return r.top >= v.top && r.bottom <= v.bottom;")
        self.assertTrue(self.app.execute(visible, 0, "[data-view=welcome] h1"), "the heading cannot be scrolled to")
        time.sleep(0.5)
        self.grim("sway-no-ipc-welcome-permissions-top")
        self.assertTrue(self.app.execute(visible, 100000, "[data-desktop-limits]"), "the note cannot be scrolled to")
        time.sleep(0.5)  # painted
        self.grim("sway-no-ipc-welcome-permissions")


class WaylandWithoutAShortcut(OnSway):
    # A Wayland desktop the program has no shortcut for: it starts all the same and says what to bind.
    hide_sway = True

    def test_starts_says_once_how_to_summon_and_the_trigger_summons(self):
        self.assert_stays_up()
        err = self.stderr()
        self.assertEqual(err.count("Unavailable on this desktop: the Ctrl+J shortcut is not built for Elsewhere yet"), 1, err)
        self.assertIn("bind a key to `orvik-ai --trigger`", err)
        self.trigger()
        self.wait_events(["app_focused"])


if __name__ == "__main__":
    unittest.main()
