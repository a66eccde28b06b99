#!/usr/bin/env python3
"""Longest stall of the program's GTK main loop during a summon, an insert, an
answer typed key by key (40 characters outside the layout, six kinds each lent
a key; 40 on the layout as the anchor), a streamed generation and a
resize_image of a 4000x3000 PNG. The test build keeps a high-priority 2 ms
timer on the loop (with --automation) and records how late each tick ran;
`test.main_loop_stall` answers the longest lateness since the last read. Figures only. Run inside a desktop session from a test build:

    tests/integration/desktop-session.sh -- python3 bench/main_loop_stall.py build/test [ROUNDS] [ONLY]

ONLY (a comma-separated list of summon, insert, typing, generation, resize) runs just those.
"""

import base64
import json
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "integration"))


def png_4000x3000():
    """An RGB PNG of smooth gradients with a fine pattern, as a screenshot has."""
    width, height = 4000, 3000
    bases = [bytes((((x // 12) * (x % 3 + 1) + ((x ^ k) & 15)) & 255) for x in range(width * 3)) for k in range(16)]
    shift = [bytes((v + s) & 255 for v in range(256)) for s in range(256)]
    raw = b"".join(b"\0" + bases[y % 16].translate(shift[(y // 3) & 255]) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b"")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/test")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    only = set(sys.argv[3].split(",")) if len(sys.argv) > 3 else {"summon", "insert", "typing", "generation", "resize"}
    os.environ["ORVIK_BUILD_DIR"] = build
    import orvik_harness as h
    h.BINARY = os.path.join(build, "src", "main", "orvik-ai")
    from target_app import Target, enable_accessibility
    from test_panel import Panel, Service, clear_credential, completed_app, store_credential
    sys.path.insert(0, HERE)
    from answer_render import markdown_answer
    from processes import comm, descendants

    image = base64.b64encode(png_4000x3000()).decode()
    probe = os.path.join(build, "bench", "orvik_linux_summon_probe")
    keys = subprocess.Popen([probe, "keys"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    clear_credential()
    enable_accessibility(True)
    results = {}
    threads = {}
    state = os.path.join(tempfile.mkdtemp(prefix="orvik-bench-"), "sessions.sqlite")
    with Service(state) as service:
        store_credential(service.call("POST", "/__test/session", {})["credential"])
        with completed_app() as app, Target() as target:
            panel = Panel(app)
            panel.wait_view("prompt")
            app.execute("window.__focused = 0; window.orvik.listen('app_focused', () => window.__focused++);")

            def stall():
                return app.invoke("test.main_loop_stall")["ok"]

            ui = next(p for p in descendants(app.driver.pid) if comm(p) == "orvik-ai")

            def main_thread():
                """The UI process's main thread: ms on a CPU and ms waiting for one (schedstat)."""
                with open(f"/proc/{ui}/task/{ui}/schedstat") as f:
                    on_cpu, waiting = (int(v) / 1e6 for v in f.read().split()[:2])
                return on_cpu, waiting

            def measure(name, operation):
                if name.split()[0].split("_")[0] not in only:
                    return operation()
                stall()
                before = main_thread()
                operation()
                results.setdefault(name, []).append(stall())
                after = main_thread()
                threads.setdefault(name, []).append([a - b for a, b in zip(after, before)])

            def summon():
                before = app.execute("return window.__focused;")
                keys.stdin.write("\n")
                keys.stdout.readline()
                h.wait_for(lambda: app.execute("return window.__focused;") > before, what="app_focused")

            target.activate()
            for i in range(rounds if only & {"summon", "insert"} else 0):
                target.set_text("entry", "")
                target.command("caret entry 0")
                measure("summon (Control+J to app_focused)", summon)
                measure("insert_text", lambda: app.invoke("insert_text", {"text": f"insert {i} \u2713"}))
                h.wait_for(lambda: h.x_active_window() == target.xid, what="the focus to return")

            # Typed into the target as its key-chord entry says: 40 characters none of which is on the
            # layout (each typed with a lent key), and as the anchor 40 that are.
            typings = {"outside the layout": ("\u6f22\u5b57\u304b\u306a\u30ab\u30ca" * 7)[:40],
                       "on the layout": ("typed on the layout " * 2)[:40]}
            chords = os.path.join(app.data_dir, "keychords.json")
            with open(chords, "w") as f:
                json.dump({"OrvikTarget": {"type": True}}, f)
            typing_times = {}

            def type_answer(where, text):
                started = time.monotonic()
                assert app.invoke("insert_text", {"text": text}) == {"ok": None}
                typing_times.setdefault(where, []).append(time.monotonic() - started)

            for _ in range(rounds if "typing" in only else 0):
                for where, text in typings.items():
                    target.activate()
                    target.set_text("textview", "")
                    target.command("caret textview 0")
                    summon()
                    measure(f"typing 40 characters {where}", lambda: type_answer(where, text))
                    h.wait_for(lambda: target.text_of("textview") == text, what="the typed text")
            os.remove(chords)

            service.script(responses={"/api/generate": [
                {"body": markdown_answer(50_000), "chunk_size": 100, "delay_ms": 15} for _ in range(rounds)]})
            panel.click("[data-picker='action'] > button")
            panel.click_text("[role='menuitem']", "Quick Question")

            def generate():
                panel.send("Explain everything.")
                h.wait_for(lambda: panel.generating(), what="the request")
                h.wait_for(lambda: not panel.generating(), timeout=300, what="the end of the answer")

            for _ in range(rounds if "generation" in only else 0):
                measure("generation (50 KB streamed in 100-byte chunks)", generate)

            # The image is put into the page beforehand, in pieces, and only its answer's length
            # comes back: WebDriver's own handling of a 12 MB script argument or result runs on
            # the program's main loop too, and a page that resizes holds the image already.
            piece = 256 * 1024
            for start in range(0, len(image), piece):
                app.execute("window.__image = (arguments[1] ? '' : window.__image) + arguments[0];",
                            image[start:start + piece], start == 0)

            def resize():
                answer = app.execute_async(
                    "const done = arguments[0];"
                    "window.orvik.invoke('resize_image', {base64Image: window.__image})"
                    ".then(v => done({ok: v.length}), e => done({error: String(e && e.message || e)}));")
                assert "ok" in answer and answer["ok"] > 0, answer

            for _ in range(rounds):
                measure("resize_image 4000x3000 PNG", resize)
    keys.stdin.close()
    keys.wait(5)
    print(f"longest main-loop stall per operation ({rounds} rounds; ms):")
    for name, values in results.items():
        print(f"  {name}: max {max(values):.1f}, median {sorted(values)[len(values) // 2]:.1f}")
    print("the UI process's main thread per operation (median ms on a CPU / waiting for one):")
    for name, values in threads.items():
        on_cpu = sorted(v[0] for v in values)[len(values) // 2]
        waiting = sorted(v[1] for v in values)[len(values) // 2]
        print(f"  {name}: {on_cpu:.1f} / {waiting:.1f}")
    for where, values in typing_times.items():
        print(f"typing 40 characters {where}: insert_text took median {sorted(values)[len(values) // 2]:.2f} s")
    print(f"load average: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
