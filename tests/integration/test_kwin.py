"""The real program on a headless KWin (KDE Plasma's compositor, Wayland, no
X11): Ctrl+J, registered with kglobalaccel and pressed on a keyboard of the
remote-desktop portal (kglobalaccel's `invokeShortcut` sends nothing in
Plasma 5.27), over a GTK 3 text view reaches the page with the app in
front as KWin's script tells it; the panel, a layer surface, shows 5 points
above the selection (measured in KWin's screenshot); an answer is pasted
through the remote-desktop portal's keyboard with the clipboard's every type
back."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import orvik_harness as h
from kwin_session import KWin
from wayland_session import OLD_CLIPBOARD, TARGET_ID, OnWayland, WaylandTarget, panel_box


class OnKWin(OnWayland):
    @classmethod
    def start_desktop(cls):
        cls.kwin = KWin().start()
        return cls.kwin

    def target_in_front(self):
        target = WaylandTarget(self.kwin.env())
        self.addCleanup(target.close)
        h.wait_for(lambda: (self.kwin.active_window() or {}).get("pid") == target.pid,
                   what="the target to be KWin's active window")
        return target

    def summon(self):
        self.kwin.key("ctrl+j")


class SummonAndPlacement(OnKWin):
    def test_ctrl_j_gives_the_page_the_app_in_front_and_the_panel_shows_above_the_selection(self):
        self.assertNotIn("the Ctrl+J shortcut", self.stderr())
        self.assertNotIn("the app in front", self.stderr())
        target = self.target_in_front()
        surface = self.kwin.active_window()["buffer"]
        target.command("select 0 5")
        before = self.kwin.screenshot()[2]

        started = time.monotonic()
        self.summon()
        self.wait_events(["app_focused"])
        took = time.monotonic() - started
        payload = self.events("app_focused")[0]
        self.assertEqual(payload["pid"], target.pid)
        self.assertEqual(payload["name"], TARGET_ID)
        self.assertTrue(payload["window_id"])
        self.assertEqual(payload["selected_text"], "First")
        self.assertTrue(payload["is_input_focused"])
        print(f"\n[figure] Ctrl+J press (portal) to app_focused on KWin: {took * 1000:.0f} ms", file=sys.stderr)

        # The selection on the screen: the window's surface plus its own coordinates.
        x, y, _, _ = (int(v) for v in target.command("rect").split())
        sel_x, sel_y = int(surface["x"]) + x, int(surface["y"]) + y
        area = (int(surface["x"]), int(surface["y"]), int(surface["width"]), int(surface["height"]))
        shots = []

        def settled():
            shots.append(panel_box(before, self.kwin.screenshot()[2], area))
            return len(shots) > 2 and shots[-1] is not None and shots[-1] == shots[-2] and shots[-1]
        box = h.wait_for(settled, what="the panel on the screen", timeout=15)
        self.kwin.save_png(os.path.join(h.output_dir(), "kwin-panel-over-text-view.png"))
        self.assertEqual((box[0], box[3]), (sel_x, sel_y - 5),
                         f"the panel's left edge at the selection's, its bottom 5 points above it: {box}")

        # The command line toggles as the key does: the shown panel hides.
        self.trigger()
        self.wait_events(["app_focused", "window_hidden"])


class Insertion(OnKWin):
    def test_pastes_into_the_text_view_through_the_portal_and_every_clipboard_type_comes_back(self):
        target = self.target_in_front()
        self.own_clipboard(OLD_CLIPBOARD)
        target.command("select 0 5")
        self.summon()
        self.wait_events(["app_focused"])
        started = time.monotonic()
        answer = self.app.invoke("insert_text", {"text": "Hello"})
        took = time.monotonic() - started
        self.assertEqual(answer, {"ok": None}, self.stderr()[-2000:])
        h.wait_for(lambda: target.command("text") == "Hello line of the target\\nSecond line\\n",
                   what="the answer in the text view")
        self.assertEqual(self.clipboard(), OLD_CLIPBOARD)
        print(f"\n[figure] insert_text on KWin: {took * 1000:.0f} ms", file=sys.stderr)


# -- Ctrl+J held by another action, the panel left by KWin's activation, the portal's one session

CTRL_J = 0x04000000 | 0x4A  # Qt's key code, as kglobalaccel takes it
OTHER_ACTION = ["org.example.other", "walk", "Other App", "Walk Through Things"]


def kglobalaccel(method, *args):
    from kwin_session import bus_call
    return bus_call("--dest", "org.kde.kglobalaccel", "--object-path", "/kglobalaccel", "--method",
                    f"org.kde.KGlobalAccel.{method}", *args)


def holders_of_ctrl_j():
    """The components whose actions Ctrl+J triggers in kglobalaccel."""
    import re
    return sorted(set(re.findall(r"'([^']*)', '[^']*', '[^']*', '[^']*', \[", kglobalaccel("getGlobalShortcutsByKey",
                                                                                        str(CTRL_J)) or "")))


def welcome_step(app):
    return app.execute("const v = document.querySelector('[data-view=welcome]'); return v && v.dataset.step;")


def walk_to_the_permission_step(app):
    """The welcome window at its third step (the permission cards), through its own buttons."""
    app.switch(app.windows_by_label()["welcome"])
    h.wait_for(lambda: welcome_step(app) == "1", what="the welcome's first step")
    app.click_button("Get Started")
    h.wait_for(lambda: welcome_step(app) == "2", what="the welcome's second step")
    app.click_button("Continue")
    h.wait_for(lambda: welcome_step(app) == "3", what="the welcome's permission step")


def shortcut_card(app):
    """The welcome's "Keyboard Shortcut" card as the user sees it: its texts, state and buttons."""
    card = "document.querySelector('[data-permission=shortcut]')"
    h.wait_for(lambda: app.execute(f"return !!{card};"), what="the Keyboard Shortcut card")
    return app.execute(f"const c = {card}; return {{title: c.querySelector('h3').textContent, "
                       "subtitle: c.querySelector('p').textContent, granted: c.dataset.granted, "
                       "buttons: [...c.querySelectorAll('button')].map(b => b.textContent), "
                       "lines: c.querySelectorAll('li').length, "
                       # The whole step in view: no scrolling, so its heading and every card are seen.
                       "overflow: (s => [s.scrollWidth - s.clientWidth, s.scrollHeight - s.clientHeight])"
                       "(document.querySelector('[data-view=welcome]').firstElementChild), "
                       # Where the step scrolls, it scrolls from its heading (none of it out of reach above).
                       "heading_in_view: document.querySelector('h1').getBoundingClientRect().top >= "
                       "document.querySelector('[data-view=welcome]').firstElementChild.getBoundingClientRect().top};")


class CtrlJHeldByAnotherAction(OnKWin):
    """Another application's action holds Ctrl+J in KDE's shortcut settings: the program takes
    nothing from it, and says (at start and in the welcome's card) how to bind the trigger."""

    store = {}  # the welcome shows

    def setUp(self):
        # A registration of ours from an earlier run would count as Ctrl+J's holder.
        kglobalaccel("unregister", "ai.orvik.desktop", "summon")
        actions = "[" + ", ".join(f"'{p}'" for p in OTHER_ACTION) + "]"
        self.assertIsNotNone(kglobalaccel("doRegister", actions))
        self.assertEqual(kglobalaccel("setShortcut", actions, f"[{CTRL_J}]", "6"), f"([{CTRL_J}],)")
        self.addCleanup(kglobalaccel, "unregister", OTHER_ACTION[0], OTHER_ACTION[1])
        super().setUp()

    def test_the_program_leaves_ctrl_j_alone_and_says_how_to_bind_the_trigger(self):
        how = ("Ctrl+J is already the shortcut for \u201cWalk Through Things\u201d of Other App in KDE's shortcut "
               "settings")
        to_bind = ("add a shortcut in System Settings \u2192 Shortcuts \u2192 Add New \u2192 Command or Script, "
                   "with the command `orvik-ai --trigger`")
        said = [line for line in self.stderr().splitlines() if "the Ctrl+J shortcut" in line]
        self.assertEqual(said, [f"Unavailable on this desktop: the Ctrl+J shortcut ({how}). To summon Orvik AI, "
                                f"{to_bind}."])
        self.assertEqual(holders_of_ctrl_j(), [OTHER_ACTION[0]])

        walk_to_the_permission_step(self.app)
        card = h.wait_for(lambda: (c := shortcut_card(self.app))["subtitle"].startswith("Ctrl+J is already") and c,
                          what="the card's text of the held key")
        # Its longer text makes the step scroll a little: the card scrolled into view, as the user would.
        self.assertEqual(card.pop("overflow")[0], 0)
        self.assertEqual(card, {"title": "Keyboard Shortcut", "subtitle": f"{how}. To summon Orvik AI, {to_bind}",
                                "granted": "false", "buttons": [], "lines": 0, "heading_in_view": True})
        self.app.execute("document.querySelector('[data-permission=shortcut]').scrollIntoView({block: 'end'});")
        time.sleep(0.5)
        self.kwin.save_png(os.path.join(h.output_dir(), "kwin-welcome-ctrl-j-held.png"))

        # The key still belongs to the other action; the trigger summons.
        self.app.switch(self.app.windows_by_label()["main"])
        self.app.execute("window.__rec = [];")
        self.kwin.key("ctrl+j")
        time.sleep(1.5)
        self.assertEqual(self.events(), [])
        r = subprocess.run([h.BINARY, "--trigger"], env=self.app.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.wait_events(["app_focused"])


class WelcomeOnKWin(OnKWin):
    store = {}  # the welcome shows

    def test_the_permission_step_says_ctrl_j_is_set_up_through_kdes_shortcuts(self):
        walk_to_the_permission_step(self.app)
        card = shortcut_card(self.app)
        h.wait_for(lambda: self.app.execute(
            "return [...document.querySelectorAll('[data-permission]')].every(c => c.dataset.granted !== undefined);"),
            what="the cards")
        time.sleep(1)  # the cards' colours settle
        self.kwin.save_png(os.path.join(h.output_dir(), "kwin-welcome-permission-step.png"))
        self.assertEqual(card, {"title": "Keyboard Shortcut",
                                "subtitle": "Ctrl+J is set up through KDE's global shortcuts (System Settings \u2192 "
                                            "Shortcuts)",
                                "granted": "true", "buttons": [], "lines": 0, "overflow": [0, 0], "heading_in_view": True})
        # KWin gives this program no picture of a window: no consent is asked for one.
        self.assertEqual(self.app.execute(
            "const c = document.querySelector('[data-permission=screen-recording]');"
            "return [c.querySelector('p').textContent, c.querySelectorAll('button').length];"),
            ["This desktop does not let Orvik AI take a picture of your window", 0])


def activate_by_pid(kwin, pid):
    kwin.script(f"for (const c of workspace.clientList()) if (c.pid === {pid}) workspace.activeClient = c;",
                f"orvik-activate-{pid}")


class LeftThroughKWin(OnKWin):
    def test_the_panel_hides_when_kwin_activates_another_window(self):
        other = WaylandTarget(self.kwin.env(), "OrvikOtherTarget")
        self.addCleanup(other.close)
        h.wait_for(lambda: (self.kwin.active_window() or {}).get("pid") == other.pid, what="the other window in front")
        target = self.target_in_front()
        target.command("select 0 5")
        self.summon()
        self.wait_events(["app_focused"])
        time.sleep(1)  # shown, with the keyboard
        self.assertEqual(self.events(), ["app_focused"])

        activate_by_pid(self.kwin, other.pid)
        h.wait_for(lambda: (self.kwin.active_window() or {}).get("pid") == other.pid, what="KWin to activate it")
        self.wait_events(["app_focused", "window_hidden"])


def portal_calls(log, member):
    """(sender, body lines) of each RemoteDesktop call `member` that dbus-monitor logged."""
    with open(log, errors="replace") as f:
        blocks = f.read().split("\nmethod call ")
    out = []
    for b in blocks:
        if f"interface=org.freedesktop.portal.RemoteDesktop; member={member}" in b.splitlines()[0]:
            out.append((b.split("sender=", 1)[1].split()[0], b))
    return out


def pid_of(name):
    from kwin_session import bus_call
    reply = bus_call("--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
                     "org.freedesktop.DBus.GetConnectionUnixProcessID", name)
    return int(reply.strip("(),").split()[-1]) if reply else None


class PortalSession(OnKWin):
    def setUp(self):
        folder = tempfile.mkdtemp(prefix="orvik-monitor-")
        self.addCleanup(shutil.rmtree, folder, True)
        self.monitor_log = os.path.join(folder, "bus.log")
        with open(self.monitor_log, "w") as out:
            monitor = subprocess.Popen(["dbus-monitor", "--session",
                                        "interface='org.freedesktop.portal.RemoteDesktop'"], stdout=out,
                                       stderr=subprocess.DEVNULL)
        self.addCleanup(h.stop_process, monitor)
        time.sleep(0.5)
        super().setUp()

    def program_calls(self, member):
        pids = set(h.program_pids(self.app.driver.pid))
        return [body for sender, body in portal_calls(self.monitor_log, member) if pid_of(sender) in pids]

    def test_one_portal_session_serves_every_insert_and_its_restore_token_is_kept_where_the_portal_gives_one(self):
        target = self.target_in_front()
        # "First" becomes "Hello", then "line" becomes "row".
        for n, (start, end, answer, text) in enumerate([(0, 5, "Hello", "Hello line of the target"),
                                                        (6, 10, "row", "Hello row of the target")], 1):
            target.command(f"select {start} {end}")
            self.summon()
            h.wait_for(lambda: self.events().count("app_focused") == n, what=f"summon {n}")
            self.assertEqual(self.app.invoke("insert_text", {"text": answer}), {"ok": None}, self.stderr()[-2000:])
            h.wait_for(lambda: target.command("text").startswith(text), what=f"{answer!r} in the text view")
        self.assertEqual(len(self.program_calls("CreateSession")), 1, "one session for both inserts")
        self.assertEqual(len(self.program_calls("Start")), 1)

        version = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop",
                                  "--object-path", "/org/freedesktop/portal/desktop", "--method",
                                  "org.freedesktop.DBus.Properties.Get", "org.freedesktop.portal.RemoteDesktop",
                                  "version"], capture_output=True, text=True).stdout
        token_file = os.path.join(self.app.data_dir, "remote-desktop-token")
        select = self.program_calls("SelectDevices")[0]
        if "uint32 1" in version:
            # Version 1 (xdg-desktop-portal 1.16, Plasma 5.27) keeps no grant: nothing to ask it to keep.
            self.assertNotIn("persist_mode", select)
            self.assertFalse(os.path.exists(token_file))
            return
        # A portal that keeps grants: the token it gave is offered at the next start.
        self.assertIn("persist_mode", select)
        h.wait_for(lambda: os.path.exists(token_file), what="the restore token kept")
        with open(token_file) as f:
            token = f.read().strip()
        self.app.stop()
        again = h.App(home=self.app.home, extra_env=self.kwin.env())
        again.start()
        self.addCleanup(again.stop)
        self.app = again
        h.wait_for(lambda: self.program_calls("Start"), what="the next start's portal session")
        self.assertIn(token, self.program_calls("SelectDevices")[0])


if __name__ == "__main__":
    unittest.main()
