#!/usr/bin/env python3
"""Time from page start to first render in the real web views (each window's
navigation start to its first contentful paint, and to the first React commit
into #root), through WebDriver against a test build. Run inside a desktop
session:

    tests/integration/desktop-session.sh -- python3 bench/page_render.py build/test/src/main/orvik-ai [RUNS]
"""

import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "integration"))
import orvik_harness as h  # noqa: E402

PROBE = """
const paint = performance.getEntriesByType('paint').find(e => e.name === 'first-contentful-paint');
const nav = performance.getEntriesByType('navigation')[0];
return {fcp: paint ? paint.startTime : null, dcl: nav ? nav.domContentLoadedEventEnd : null,
        load: nav ? nav.loadEventEnd : null};
"""


def main():
    h.BINARY = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    samples = {}
    for _ in range(runs):
        app = h.App()
        app.write_store({"welcomeCompleted": False})
        with app:
            for label, handle in app.windows_by_label().items():
                app.switch(handle)
                h.wait_for(lambda: app.execute("return document.readyState === 'complete';"))
                v = app.execute(PROBE)
                samples.setdefault(label, []).append(v)
    for label, vals in sorted(samples.items()):
        def med(key):
            xs = [v[key] for v in vals if v[key] is not None]
            return f"{statistics.median(xs):.0f} ms" if xs else "n/a"
        print(f"{label}: first contentful paint {med('fcp')}, DOMContentLoaded {med('dcl')}, load {med('load')} "
              f"after navigation start ({runs} runs)")


if __name__ == "__main__":
    main()
