#!/usr/bin/env python3
"""Summon latency of the real program on a headless Sway: from the moment the
virtual keyboard (wtype) is started to press Control+J to `app_focused`
received in the panel's page, over a selection in a GTK 3 text view; median
and 95th percentile. The figure includes starting wtype (a few ms), which the
X11 figure (bench/summon_latency.py, an XTest press) does not. Figures only.
Run from a test build, as the Wayland tier runs:

    tests/integration/wayland-session.sh -- python3 bench/summon_latency_sway.py build/test [SUMMONS]
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "integration"))
import orvik_harness as h  # noqa: E402
from sway_session import Sway  # noqa: E402
from target_app import enable_accessibility  # noqa: E402
from test_sway import WaylandTarget  # noqa: E402

LISTEN = """
window.__focused = []; window.__hidden = 0;
window.orvik.listen('app_focused', p => window.__focused.push(performance.timeOrigin + performance.now()));
window.orvik.listen('window_hidden', p => window.__hidden++);
"""


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/test"
    summons = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    h.BINARY = os.path.join(os.path.abspath(build), "src", "main", "orvik-ai")
    with Sway() as sway:
        enable_accessibility(True)
        app = h.App(extra_env=sway.env())
        app.write_store({"welcomeCompleted": True})
        with app:
            app.switch(app.windows_by_label()["main"])
            app.execute(LISTEN)
            target = WaylandTarget(sway.env())
            time.sleep(1)
            target.command("select 0 5")
            took = []
            for i in range(summons):
                pressed = time.time() * 1000
                sway.key("-M", "ctrl", "j", "-m", "ctrl")
                h.wait_for(lambda: len(app.execute("return window.__focused;")) > i, what="app_focused")
                took.append(app.execute("return window.__focused;")[i] - pressed)
                sway.key("-M", "ctrl", "j", "-m", "ctrl")
                h.wait_for(lambda: app.execute("return window.__hidden;") > i, what="window_hidden")
                time.sleep(0.2)
            target.close()
    took.sort()
    p95 = took[min(len(took) - 1, int(round(0.95 * (len(took) - 1))))]
    print(f"Sway summon latency (wtype start to app_focused, input path): median {statistics.median(took):.1f} ms, "
          f"p95 {p95:.1f} ms ({len(took)} runs)")


if __name__ == "__main__":
    main()
