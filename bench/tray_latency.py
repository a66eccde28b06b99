#!/usr/bin/env python3
"""Time from program start to its tray item registering with a StatusNotifier
watcher (and its menu readable), and from a click on "Quit" to the process
exit (the click includes the two gdbus calls that find and click the entry). Run inside a desktop session with Debian's interpreter (GObject bindings):

    tests/integration/desktop-session.sh -- /usr/bin/python3 bench/tray_latency.py BINARY [RUNS]
"""

import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "integration"))

import orvik_harness as h  # noqa: E402
from test_tray import Direct  # noqa: E402
from tray_bus import Watcher  # noqa: E402


def main():
    binary = os.path.realpath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    registered, menus, quits = [], [], []
    for _ in range(runs):
        with Watcher() as watcher:
            start = time.monotonic()
            with Direct(binary=binary, store='{"welcomeCompleted": true}') as run:
                item = watcher.wait_item()
                registered.append(time.monotonic() - start)
                h.wait_for(lambda: ("Quit", True) in item.menu(), what="the menu")
                menus.append(time.monotonic() - start)
                clicked = time.monotonic()
                item.click("Quit")
                run.process.wait(10)
                quits.append(time.monotonic() - clicked)
    for name, values in (("start to item registered", registered), ("start to menu read", menus),
                         ("Quit click to exit", quits)):
        print(f"{name}: median {statistics.median(values) * 1000:.0f} ms "
              f"(min {min(values) * 1000:.0f}, max {max(values) * 1000:.0f}, {runs} runs)")


if __name__ == "__main__":
    main()
