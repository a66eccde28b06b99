"""The look of the program's own views, as users see them: the style sheet
applies in every window's web view (the tokens resolve; the panel's container,
prompt box, pickers and send button have their designed sizes and colours) in
both themes, with a compositing manager (see-through, rounded) and without one
(opaque, square corners, nothing black), also when the compositor comes or
goes while the program runs. A screenshot of each view in each state is written
to the test output folder for a person to look at."""

import os
import subprocess
import time
import unittest

import orvik_harness as h
from target_app import Target, enable_accessibility, summon_key
from test_panel import Panel, Service, approve_in_browser, clear_credential, completed_app, store_credential

TITLES = {"main": "Orvik AI", "welcome": "Welcome to Orvik AI", "settings": "Settings - Orvik AI"}

# What every page shows of its style sheet and tokens. `mix` is a token at an opacity,
# as the views use them; compared as the engine computes both.
PAGE_LOOK = """
const probe = (value) => {
  const i = document.createElement('i'); i.style.color = value; document.body.append(i);
  const v = getComputedStyle(i).color; i.remove(); return v;
};
const mix = (token, percent) => probe(`color-mix(in oklab, var(--color-${token}) ${percent}%, transparent)`);
const rules = [...document.styleSheets].reduce((n, s) => n + s.cssRules.length, 0);
const root = getComputedStyle(document.documentElement);
return {
  rules,
  bgPrimary: root.getPropertyValue('--color-bg-primary').trim(),
  textPrimary: root.getPropertyValue('--color-text-primary').trim(),
  bodyFont: getComputedStyle(document.body).fontFamily,
  bodyColor: getComputedStyle(document.body).color === probe('var(--color-text-primary)'),
  opaque: document.documentElement.classList.contains('opaque'),
  theme: document.documentElement.getAttribute('data-theme'),
};
"""

PANEL_LOOK = """
const probe = (value) => {
  const i = document.createElement('i'); i.style.color = value; document.body.append(i);
  const v = getComputedStyle(i).color; i.remove(); return v;
};
const token = (name, percent = 100) =>
  probe(percent === 100 ? `var(--color-${name})` : `color-mix(in oklab, var(--color-${name}) ${percent}%, transparent)`);
const frame = document.querySelector('[data-view="main"] > div');
const box = document.querySelector('textarea[aria-label="Prompt"]');
const picker = document.querySelector('[data-picker="model"] > button');
const send = document.querySelector('button[aria-label="Send"]');
const f = getComputedStyle(frame), b = getComputedStyle(box), p = getComputedStyle(picker), s = getComputedStyle(send);
const opaque = document.documentElement.classList.contains('opaque');
return {
  frameRadius: f.borderTopLeftRadius,
  frameBorder: [f.borderTopWidth, f.borderTopStyle, f.borderTopColor === token('border-primary', 50)],
  frameBackground: f.backgroundColor === token('bg-primary'),
  framePadding: f.padding,
  frameWidth: frame.getBoundingClientRect().width,
  box: [b.fontSize, b.lineHeight, b.color === token('text-primary'), b.borderTopWidth, b.resize,
        b.backgroundColor, box.getBoundingClientRect().height],
  picker: [p.fontSize, p.color === token('text-secondary'), p.backgroundColor === token('bg-secondary', 50),
           p.borderTopLeftRadius],
  send: [send.getBoundingClientRect().width, send.getBoundingClientRect().height, parseFloat(s.borderTopLeftRadius) >= 12],
  pageBackground: getComputedStyle(document.body).backgroundColor,
};
"""

TOKENS = {  # bg-primary and text-primary, light and dark, as the style sheet states them
    None: ("oklch(96.7% 0.003 264.542)", "oklch(13% 0.028 261.692)"),
    "dark": ("oklch(21% 0.034 264.665)", "oklch(98.5% 0.002 247.839)"),
}


class Compositor:
    def __init__(self, *options):
        self.proc = None
        self.options = list(options)

    def start(self):
        self.proc = subprocess.Popen(["xcompmgr", *self.options], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)  # it takes the screen's compositing-manager selection first thing

    def stop(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait(10)
            self.proc = None


def wait_panel_fits(app):
    seen = []

    def fits():
        window = h.x_geometry(h.x_window_ids(TITLES["main"])[0])[3]
        frame = app.execute(
            "return Math.ceil(document.querySelector('[data-view=\"main\"] > div').getBoundingClientRect().height);")
        seen.append((window, frame))
        return abs(window - frame) <= 1
    try:
        h.wait_for(fits, what="the panel's height to fit its container")
    except AssertionError:
        raise AssertionError(f"the panel's window and container heights: {seen[-1]}") from None


def close(a, b, tolerance=3):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


class Look(unittest.TestCase):
    def setUp(self):
        clear_credential()
        enable_accessibility(True)
        self.compositor = Compositor()
        self.addCleanup(self.compositor.stop)
        self.service = Service().start()
        self.addCleanup(self.service.stop)
        session = self.service.call("POST", "/__test/session", {"email": "look@example.org"})
        store_credential(session["credential"])
        # Right of the centred welcome and settings windows, so that the panel's right-hand
        # corners have the bare desktop behind them.
        self.target = Target(x=1300, y=700)
        self.addCleanup(self.target.close)

    def start_app(self):
        self.app = h.App()
        self.app.start()
        self.addCleanup(self.app.stop)
        self.labels = self.app.windows_by_label()

    # -- steps
    def wait_opaque(self, opaque):
        for label in ("main", "welcome"):
            self.app.switch(self.labels[label])
            h.wait_for(lambda: self.app.execute(
                "return document.documentElement.classList.contains('opaque');") == opaque,
                what=f"the {label} page to be {'opaque' if opaque else 'see-through'}")

    def show_panel(self):
        self.app.switch(self.labels["main"])
        h.wait_for(lambda: self.app.execute(
            "return !!document.querySelector('[data-panel-view=\"prompt\"]');"), timeout=20, what="the prompt view")
        if not h.x_window_ids(TITLES["main"]):
            self.target.activate()
            summon_key()
            h.wait_for(lambda: h.x_window_ids(TITLES["main"]), what="the panel on screen")
        # The page fits the window to its container; wait for the window to follow.
        wait_panel_fits(self.app)

    def set_theme(self, theme):
        self.app.switch(self.labels["settings"])
        self.assertEqual(self.app.invoke("set_theme_preference", {"theme": theme or "light"}), {"ok": None})
        for handle in self.labels.values():
            self.app.switch(handle)
            h.wait_for(lambda: self.app.execute("return document.documentElement.getAttribute('data-theme');") == theme,
                       what=f"theme {theme}")
        time.sleep(0.4)  # colour transitions (150 ms) run out

    def check_all(self, state):
        """Checks every window in both themes; `state` names the screenshots."""
        composited = state.startswith("composited")
        self.wait_opaque(not composited)
        self.show_panel()
        self.app.switch(self.labels["settings"])
        self.assertEqual(self.app.invoke("open_settings_window"), {"ok": None})
        for theme in (None, "dark"):
            self.set_theme(theme)
            for label, handle in self.labels.items():
                with self.subTest(state=state, theme=theme or "light", window=label):
                    self.check_page(handle, theme, composited)
                    if label == "main":
                        self.check_panel(handle, theme, composited)
                    self.shoot(label, f"{state}-{theme or 'light'}")
            self.check_panel_pixels(theme, composited, f"{state}-{theme or 'light'}")
            self.check_picker(composited, f"{state}-{theme or 'light'}")

    def check_page(self, handle, theme, composited):
        self.app.switch(handle)
        look = self.app.execute(PAGE_LOOK)
        self.assertGreater(look["rules"], 20, "the style sheet's rules apply")
        # As the minified style sheet states them (".003" for "0.003").
        self.assertEqual((look["bgPrimary"], look["textPrimary"]),
                         tuple(v.replace(" 0.", " .") for v in TOKENS[theme]))
        self.assertIn("sans-serif", look["bodyFont"])
        self.assertTrue(look["bodyColor"])
        self.assertEqual(look["opaque"], not composited)

    def check_panel(self, handle, theme, composited):
        self.app.switch(handle)
        look = self.app.execute(PANEL_LOOK)
        self.assertEqual(look["frameRadius"], "12px" if composited else "0px")
        self.assertEqual(look["frameBorder"], ["1px", "solid", True])
        self.assertTrue(look["frameBackground"], "the container's background")
        self.assertEqual(look["framePadding"], "10px")
        self.assertEqual(look["frameWidth"], 550)
        # One line of 20 px between 2 px paddings while empty.
        self.assertEqual(look["box"], ["14px", "20px", True, "0px", "none", "rgba(0, 0, 0, 0)", 24])
        self.assertEqual(look["picker"], ["12px", True, True, "8px"])
        self.assertEqual(look["send"], [24, 24, True], "a 24 px circle")
        if composited:
            self.assertEqual(look["pageBackground"], "rgba(0, 0, 0, 0)")
        else:
            self.assertNotEqual(look["pageBackground"], "rgba(0, 0, 0, 0)")

    def shoot(self, label, state):
        ids = h.x_window_ids(TITLES[label])
        self.assertTrue(ids, f"the {label} window is on screen")
        if label != "main":
            h.run("xdotool", "windowraise", str(ids[0]))
            time.sleep(0.3)
        return h.screenshot(f"look-{label}-{state}", h.x_geometry(ids[0]))

    def check_panel_pixels(self, theme, composited, state):
        """On screen: the panel's inside is the container's colour; its corners are see-through
        (rounded) with a compositor and the container's colour without one, never black."""
        self.app.switch(self.labels["main"])
        expected = self.app.execute(
            "const c = document.createElement('canvas'); c.width = c.height = 1; const g = c.getContext('2d');"
            "g.fillStyle = getComputedStyle(document.documentElement).getPropertyValue('--color-bg-primary');"
            "g.fillRect(0, 0, 1, 1); return [...g.getImageData(0, 0, 1, 1).data].slice(0, 3);")
        x, y, width, height = h.x_geometry(h.x_window_ids(TITLES["main"])[0])[:4]
        m = 10  # a margin of what is behind, for the person looking
        _, _, rows = h.png_pixels(h.screenshot(f"look-main-on-screen-{state}", (x - m, y - m, width + 2 * m, height + 2 * m)))
        inside = rows[m + height // 2][m + 4]  # on the container's padding
        # The right-hand corners: the panel opens left-aligned over the editor, whose white
        # would hide a see-through corner on the left; on the right is the bare desktop.
        corners = [rows[m][m + width - 1], rows[m + height - 1][m + width - 1]]
        if composited:
            # Nothing behind reads through (a window cannot blur what is behind it here).
            self.assertTrue(close(inside, expected), (inside, expected))
            for corner in corners:
                self.assertFalse(close(corner, expected, 3), f"a rounded corner shows what is behind: {corner}")
        else:
            self.assertTrue(close(inside, expected), (inside, expected))
            for corner in corners:
                self.assertNotEqual(corner, (0, 0, 0))
                # The border's colour, drawn on the container's.
                self.assertTrue(close(corner, expected, 80), (corner, expected))

    def check_picker(self, composited, state):
        """A picker's menu lies wholly inside the panel's window. A see-through window grows by
        the menu's room; an opaque one (no compositor) would show that room as an empty block
        under the bottom bar, so it keeps its height and the menu opens upwards over the panel."""
        self.app.switch(self.labels["main"])
        container = ("return Math.ceil(document.querySelector('[data-view=\"main\"] > div')"
                     ".getBoundingClientRect().height);")
        toggle = "document.querySelector('[data-picker=\"model\"] > button').click();"
        window_height = lambda: h.x_geometry(h.x_window_ids(TITLES["main"])[0])[3]
        self.app.execute(toggle)
        h.wait_for(lambda: self.app.execute("return !!document.querySelector('[role=menu]');"), what="the menu")
        expected = self.app.execute(container) + (120 if composited else 0)
        h.wait_for(lambda: abs(window_height() - expected) <= 1, what=f"the window {expected} px high with the menu open")
        menu = self.app.execute("const r = document.querySelector('[role=menu]').getBoundingClientRect();"
                                "return [r.top, r.bottom, window.innerHeight];")
        self.assertGreaterEqual(menu[0], 0, menu)
        self.assertLessEqual(menu[1], menu[2], menu)
        self.shoot("main", f"picker-{state}")
        self.app.execute(toggle)
        h.wait_for(lambda: not self.app.execute("return !!document.querySelector('[role=menu]');"), what="the menu shut")
        wait_panel_fits(self.app)

    # -- tests
    def test_composited_then_the_compositor_goes(self):
        self.compositor.start()
        self.start_app()
        self.check_all("composited")
        self.compositor.stop()
        self.check_all("not-composited-after")

    def test_not_composited_then_a_compositor_comes(self):
        self.start_app()
        self.check_all("not-composited")
        self.compositor.start()
        self.check_all("composited-after")


class NothingLeftBehind(unittest.TestCase):
    """With a compositor that draws shadows, on a busy machine: the panel's see-through
    corners are never black, from the first frame on and after a view change, and a view
    that replaces another shows nothing of the one before (what is on screen is what the
    page draws now)."""

    def setUp(self):
        clear_credential()
        enable_accessibility(True)
        self.compositor = Compositor("-c")
        self.addCleanup(self.compositor.stop)
        self.service = Service().start()
        self.addCleanup(self.service.stop)
        self.target = Target(x=1300, y=700)
        self.addCleanup(self.target.close)
        # Two busy cores, as on the machine where views were seen through one another.
        self.load = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(2)]
        self.addCleanup(lambda: [p.kill() or p.wait() for p in self.load])

    def panel_id(self):
        return h.wait_for(lambda: h.x_window_ids(TITLES["main"]), what="the panel on screen")[0]

    def watch_corners(self, state, seconds=2.0):
        """Samples the panel's right-hand corners from now on: none is ever black."""
        end = time.monotonic() + seconds
        n = 0
        while time.monotonic() < end:
            x, y, width, height = h.x_geometry(self.panel_id())[:4]
            _, _, rows = h.png_pixels(h.screenshot(f"behind-corners-{state}", (x, y, width, height)))
            for corner in (rows[0][width - 1], rows[height - 1][width - 1]):
                self.assertNotEqual(corner, (0, 0, 0), f"a black corner {time.monotonic() - end + seconds:.2f} s in ({state})")
            n += 1
        self.assertGreater(n, 3)

    def check_screen_is_the_page(self, state):
        """The panel as the view change left it on screen against the same view shown afresh
        (hidden, then summoned again). Moving parts (the spinner, the caret) and the rounded corners are
        left out."""
        def shot(name):
            wait_panel_fits(self.app)
            time.sleep(0.5)
            x, y, width, height = h.x_geometry(self.panel_id())[:4]
            return h.png_pixels(h.screenshot(f"behind-{state}-{name}", (x, y, width, height)))[2]
        changed = shot("after-the-change")
        # The spinner turns, and the caret of a focused prompt box blinks.
        moving = self.app.execute(
            "const spin = [...document.querySelectorAll('.animate-spin')].map(e => {"
            "const r = e.getBoundingClientRect(); return [r.left - 2, r.top - 2, r.right + 2, r.bottom + 2]; });"
            "const box = document.querySelector('textarea');"
            "if (box) { const r = box.getBoundingClientRect(); spin.push([r.left - 2, r.top - 2, r.left + 8, r.bottom + 2]); }"
            "return spin;")
        self.assertEqual(self.app.invoke("hide_window"), {"ok": None})
        h.wait_for(lambda: not h.x_window_ids(TITLES["main"]), what="the panel hidden")
        self.target.activate()
        summon_key()
        fresh = shot("shown-afresh")
        corner = 14
        height, width = min(len(changed), len(fresh)), min(len(changed[0]), len(fresh[0]))
        differ = []
        for j in range(height):
            for i in range(width):
                if (i < corner or i >= width - corner) and (j < corner or j >= height - corner):
                    continue
                if any(l <= i <= r and t <= j <= b for l, t, r, b in moving):
                    continue
                if not close(changed[j][i], fresh[j][i], 40):
                    differ.append((i, j))
        self.assertLess(len(differ), 10, f"{len(differ)} pixels differ from the view shown afresh ({state}), first "
                                         f"at {differ[:5]}: compare behind-{state}-after-the-change.png and "
                                         f"behind-{state}-shown-afresh.png")

    def test_first_show_and_view_changes(self):
        browser_env, opened = h.recording_browser()
        self.compositor.start()
        self.app = completed_app(browser_env)
        self.app.start()
        self.addCleanup(self.app.stop)
        panel = Panel(self.app)
        panel.wait_view("sign-in")
        self.target.activate()
        summon_key()
        self.watch_corners("first-show")
        self.check_screen_is_the_page("sign-in")

        panel.click_with_the_mouse("button", "Login")
        url = h.wait_for(lambda: os.path.exists(opened) and open(opened).read().strip(), what="the browser")
        panel.wait_view("waiting")
        self.watch_corners("waiting")
        self.check_screen_is_the_page("waiting")

        approve_in_browser(url)
        panel.wait_view("prompt", timeout=15)
        self.watch_corners("prompt")
        self.check_screen_is_the_page("prompt")

        self.assertEqual(self.app.invoke("event.broadcast", {"event": "request_logout"}), {"ok": None})
        panel.wait_view("sign-in")
        self.watch_corners("signed-out")
        self.check_screen_is_the_page("signed-out")


if __name__ == "__main__":
    unittest.main()
