#!/usr/bin/env python3
"""Summon latency of the real program on a headless Wayland compositor: from
the press of Control+J to `app_focused` received in the panel's page, over a
selection in a GTK 3 text view; then the time of `insert_text` as the page
sees it. Median and 95th percentile; figures only. On Sway the keys come from
a virtual keyboard of the tests' own (tests/fixtures/wl_keys.cpp, the time
taken just before the press); on KWin from a keyboard of the remote-desktop
portal (tests/integration/portal_keys.py, the time taken just before the
chord is handed to it). Run from a test build, as the Wayland tiers run:

    tests/integration/wayland-session.sh -- python3 bench/summon_latency_wayland.py build/test [SUMMONS] [sway|kwin]

bench/summon_latency_pair.sh runs both right after the X11 figure.
"""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "integration"))
import orvik_harness as h  # noqa: E402
from kwin_session import KWin  # noqa: E402
from sway_session import Sway  # noqa: E402
from target_app import enable_accessibility  # noqa: E402
from wayland_session import WaylandTarget  # noqa: E402

LISTEN = """
window.__focused = []; window.__hidden = 0;
window.orvik.listen('app_focused', p => window.__focused.push(performance.timeOrigin + performance.now()));
window.orvik.listen('window_hidden', p => window.__hidden++);
"""

# The insert script and the percentile the X11 benchmark reports, so both desktops are timed alike.
from summon_latency import INSERT, percentile  # noqa: E402


def describe(xs):
    return f"median {statistics.median(xs):.1f} ms, p95 {percentile(xs, 95):.1f} ms ({len(xs)} runs)"


def sway_keys(build, sway):
    """Ctrl+J on the tests' virtual keyboard: answers the press's time (epoch ms) and a closer."""
    keys = subprocess.Popen([os.path.join(build, "tests", "fixtures", "orvik-wl-keys")], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, text=True, bufsize=1, env=dict(os.environ, **sway.env()))
    assert keys.stdout.readline().strip() == "ready"

    def press(chord):
        keys.stdin.write(chord + "\n")
        answer = keys.stdout.readline().split()
        assert answer[0] == "pressed", answer
        return float(answer[1])

    def close():
        keys.stdin.close()
        keys.wait(5)
    return press, close


def kwin_keys(kwin):
    def press(chord):
        started = time.time() * 1000
        kwin.key(chord)
        return started
    return press, lambda: None


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/test")
    summons = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    desktop = sys.argv[3] if len(sys.argv) > 3 else "sway"
    h.BINARY = os.path.join(build, "src", "main", "orvik-ai")
    label = {"sway": "Sway", "kwin": "KWin"}[desktop]
    with (Sway() if desktop == "sway" else KWin()) as session:
        enable_accessibility(True)
        press, close_keys = sway_keys(build, session) if desktop == "sway" else kwin_keys(session)
        app = h.App(extra_env=session.env())
        app.write_store({"welcomeCompleted": True})
        with app:
            app.switch(app.windows_by_label()["main"])
            app.execute(LISTEN)
            target = WaylandTarget(session.env())
            time.sleep(1)
            target.command("select 0 5")
            took = []
            for i in range(summons + 1):
                pressed = press("ctrl+j")
                h.wait_for(lambda: len(app.execute("return window.__focused;")) > i, what="app_focused")
                took.append(app.execute("return window.__focused;")[i] - pressed)
                press("ctrl+j")
                h.wait_for(lambda: app.execute("return window.__hidden;") > i, what="window_hidden")
                time.sleep(0.2)
            # The first summon maps the panel for the first time.
            print(f"{label} summon latency, input path (text view): key press to app_focused in the page: "
                  f"{describe(took[1:])}")
            times = []
            for i in range(10):
                before = len(app.execute("return window.__focused;"))
                press("ctrl+j")
                h.wait_for(lambda: len(app.execute("return window.__focused;")) > before, what="app_focused")
                times.append(app.execute_async(INSERT, f"insert {i} \u2713 "))
                time.sleep(0.3)
            bad = [t for t in times if not isinstance(t, (int, float))]
            print(f"insert_text failed {len(bad)} of {len(times)}: {bad[0]}" if bad else f"{label} insert_text as the page sees it: {describe(times)}")
            target.close()
        close_keys()


if __name__ == "__main__":
    main()
