#!/usr/bin/env python3
"""Summon latency of the real program: from the XTest press of Control+J to
`app_focused` received in the panel's page, for the input path (a selection in
a text view), the primary-selection path (a selection in a label) and the
copy-chord path (a label whose application copies without the primary
selection; once with another client's clipboard, once with our own); median
and 95th percentile. Also the AT-SPI calls per capture and the time of `insert_text`
as the page sees it. Figures only. Run inside a desktop session from a test
build:

    tests/integration/desktop-session.sh -- python3 bench/summon_latency.py build/test [SUMMONS]
"""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "integration"))
import orvik_harness as h  # noqa: E402

LISTEN = """
window.__focused = [];
window.orvik.listen('app_focused', p => window.__focused.push(performance.timeOrigin + performance.now()));
"""

INSERT = """
const done = arguments[arguments.length - 1];
const t = performance.now();
window.orvik.invoke('insert_text', {text: arguments[0]}).then(
    () => done(performance.now() - t), e => done('error: ' + e));
"""


def percentile(xs, p):
    xs = sorted(xs)
    return xs[min(len(xs) - 1, int(round(p / 100 * (len(xs) - 1))))]


def describe(xs, unit="ms"):
    return f"median {statistics.median(xs):.1f} {unit}, p95 {percentile(xs, 95):.1f} {unit} ({len(xs)} runs)"


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/test"
    summons = max(30, int(sys.argv[2])) if len(sys.argv) > 2 else 30
    os.environ["ORVIK_BUILD_DIR"] = os.path.abspath(build)
    h.BINARY = os.path.join(build, "src", "main", "orvik-ai")
    probe = os.path.join(build, "bench", "orvik_linux_summon_probe")
    from target_app import Target, enable_accessibility  # needs ORVIK_BUILD_DIR

    enable_accessibility(True)
    print(subprocess.run([probe, "capture", str(summons)], capture_output=True, text=True).stdout, end="")

    keys = subprocess.Popen([probe, "keys"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    app = h.App()
    app.write_store({"welcomeCompleted": True})
    with app, Target() as target:
        main_handle = app.windows_by_label()["main"]
        app.switch(main_handle)
        app.execute(LISTEN)
        target.activate()

        def summon_once():
            before = len(app.execute("return window.__focused;"))
            keys.stdin.write("\n")
            pressed = float(keys.stdout.readline())
            arrived = h.wait_for(lambda: (lambda f: f[before] if len(f) > before else None)(
                app.execute("return window.__focused;")), what="app_focused")
            # Hide again and give the focus back before the next round.
            app.invoke("hide_window")
            h.wait_for(lambda: h.x_active_window() == target.xid, what="the focus to return")
            return arrived - pressed

        paths = (("input path (text view)", ["select textview 0 5"], None),
                 ("primary-selection path (label)", ["select label 4 9"], None),
                 ("copy-chord path (label), another client's clipboard", ["copy-text copied words", "caret label 2"],
                  "other"),
                 ("copy-chord path (label), our own clipboard", ["copy-text copied words", "caret label 2"], "own"))
        for name, commands, clipboard_owner in paths:
            for command in commands:
                target.command(command)
            if clipboard_owner == "other":
                subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=b"another client's",
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=5)
            elif clipboard_owner == "own":
                app.invoke("clipboard.write_text", {"text": "copied from the answer"})
            summon_once()  # the first summon maps the panel for the first time
            samples = [summon_once() for _ in range(summons)]
            print(f"summon latency, {name}: key press to app_focused in the page: {describe(samples)}")

        target.set_text("entry", "")
        times = []
        for i in range(10):
            target.command("caret entry 0")
            keys.stdin.write("\n")
            keys.stdout.readline()
            h.wait_for(lambda: len(app.execute("return window.__focused;")) > 0, what="app_focused")
            times.append(app.execute_async(INSERT, f"insert {i} \u2713 "))
            h.wait_for(lambda: h.x_active_window() == target.xid, what="the focus to return")
        bad = [t for t in times if not isinstance(t, (int, float))]
        if bad:
            print(f"insert_text failed: {bad[0]}")
        else:
            print(f"insert_text as the page sees it: {describe(times)}")
    keys.stdin.close()
    keys.wait(5)


if __name__ == "__main__":
    main()
