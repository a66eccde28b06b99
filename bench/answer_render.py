#!/usr/bin/env python3
"""Per-chunk render cost of a streamed answer in the real program's web view.

Streams a 50 KB Markdown answer in 100-byte chunks from the reference service
into the prompt panel and times, for every chunk, the page's work from the
chunk's arrival (the bridge event) until the answer's DOM has been replaced
(decode, state update, Markdown, sanitising, DOM and the window-height layout).
Then the same text arrives again with its chunks handed to the page as one, which
is the anchor: one render of the final text. Prints the median and 95th percentile per chunk and the ratio of the
streamed total to the one render.

Run inside a desktop session with the test build:
  tests/integration/desktop-session.sh -- env ORVIK_BINARY=build/test/src/main/orvik-ai \
      ORVIK_BUILD_DIR=build/test python3 bench/answer_render.py
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "integration"))

import orvik_harness as h  # noqa: E402
from target_app import enable_accessibility  # noqa: E402
from test_panel import Panel, Service, clear_credential, completed_app, store_credential  # noqa: E402

ANSWER_BYTES = 50_000
CHUNK_BYTES = 100
CHUNK_GAP_MS = 15


def markdown_answer(size):
    """Deterministic Markdown with the usual mix: headings, paragraphs, lists, code, tables, links."""
    parts, n = [], 0
    while sum(len(p) for p in parts) < size:
        n += 1
        parts.append(f"## Section {n}\n\n")
        parts.append(f"This paragraph explains step {n} with **bold words**, *emphasis*, `inline code` and a "
                     f"[link](https://example.org/{n}). It goes on for a while so that it wraps over a few lines "
                     f"in the panel, as real answers do.\n\n")
        parts.append("".join(f"- item {n}.{i} with some text\n" for i in range(4)) + "\n")
        parts.append(f"```python\ndef step_{n}(x):\n    return x * {n}  # a comment\n```\n\n")
        if n % 3 == 0:
            parts.append("| Name | Value |\n| --- | ---: |\n" + "".join(f"| row {i} | {i * n} |\n" for i in range(3)) + "\n")
    return "".join(parts)[:size]


INSTRUMENT = r"""
// Times each body chunk from its arrival to the answer's DOM change. With `combine` set, the
// chunks of an answer are held and handed over as one, so the answer renders once.
const bench = window.__bench = { chunks: [], pending: null, combine: false, held: '' };
const original = window.__orvik.dispatch;
const timed = (name, payload) => {
  bench.pending = performance.now();
  original(name, payload);
};
window.__orvik.dispatch = (name, payload) => {
  if (name !== 'http.body' || !payload) return original(name, payload);
  if ('chunk' in payload) {
    if (!bench.combine) return timed(name, payload);
    bench.held += atob(payload.chunk);
    return;
  }
  if (bench.combine && bench.held) {
    timed(name, { id: payload.id, chunk: btoa(bench.held) });
    bench.held = '';
  }
  original(name, payload);
};
new MutationObserver((records) => {
  if (bench.pending === null) return;
  if (!records.some((r) => r.target.closest && r.target.closest('[data-answer]'))) return;
  bench.chunks.push(performance.now() - bench.pending);
  bench.pending = null;
}).observe(document, { subtree: true, childList: true, characterData: true });
"""

# With ORVIK_BENCH_PROFILE set: where the page's time goes, from wrappers around the platform
# calls the render makes (parsing HTML for the sanitiser, inserting the answer's HTML, reading
# a box, which forces style and layout) and the timers that follow a chunk (the scroll follower's
# frames, resize observers).
PROFILE = r"""
const prof = window.__prof = { spans: {}, counts: {} };
const add = (name, ms) => { prof.spans[name] = (prof.spans[name] || 0) + ms; prof.counts[name] = (prof.counts[name] || 0) + 1; };
const wrap = (proto, method, name) => {
  const inner = proto[method];
  proto[method] = function (...args) {
    const start = performance.now();
    try { return inner.apply(this, args); } finally { add(name, performance.now() - start); }
  };
};
wrap(DOMParser.prototype, 'parseFromString', 'sanitise: parse to a document');
wrap(DOMImplementation.prototype, 'createHTMLDocument', 'sanitise: new document');
wrap(Element.prototype, 'insertAdjacentHTML', 'answer DOM: insert HTML');
wrap(Element.prototype, 'getBoundingClientRect', 'box read (style+layout)');
wrap(Element.prototype, 'remove', 'answer DOM: remove nodes');
const dispatch = window.__orvik.dispatch;
window.__orvik.dispatch = (name, payload) => {
  const start = performance.now();
  try { return dispatch(name, payload); } finally { add('bridge event ' + name, performance.now() - start); }
};
const raf = window.requestAnimationFrame;
window.requestAnimationFrame = (cb) => raf((t) => { const s = performance.now(); try { cb(t); } finally { add('animation frame callbacks', performance.now() - s); } });
const RO = window.ResizeObserver;
window.ResizeObserver = class extends RO { constructor(cb) { super((...a) => { const s = performance.now(); try { cb(...a); } finally { add('resize observer callbacks', performance.now() - s); } }); } };
"""


def descendants(pid):
    out = subprocess.run(["ps", "-e", "-o", "pid=,ppid=,comm="], capture_output=True, text=True).stdout
    children = {}
    for line in out.splitlines():
        p, pp, name = line.split(None, 2)
        children.setdefault(int(pp), []).append((int(p), name.strip()))
    found, todo = [], [pid]
    while todo:
        for child, name in children.get(todo.pop(), []):
            found.append((child, name))
            todo.append(child)
    return found


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        total += int(fields[11]) + int(fields[12])
    return total / os.sysconf("SC_CLK_TCK")


def run():
    text = markdown_answer(ANSWER_BYTES)
    clear_credential()
    enable_accessibility(True)
    state = os.path.join(tempfile.mkdtemp(prefix="orvik-bench-"), "sessions.sqlite")
    with Service(state) as service:
        store_credential(service.call("POST", "/__test/session", {})["credential"])
        with completed_app() as app:
            panel = Panel(app)
            panel.wait_view("prompt")
            panel.click("[data-picker='action'] > button")
            panel.click_text("[role='menuitem']", "Quick Question")
            app.execute(INSTRUMENT)
            profile = bool(os.environ.get("ORVIK_BENCH_PROFILE"))
            if profile:
                app.execute(PROFILE)
            web = [pid for pid, name in descendants(app.driver.pid) if name.startswith("WebKitWebProces")]

            def ask(response, combine):
                service.script(responses={"/api/generate": [response]})
                app.execute("window.__bench.chunks = []; window.__bench.combine = arguments[0];", combine)
                before = cpu_seconds(web)
                panel.send("Explain everything.")
                h.wait_for(lambda: panel.generating(), what="the request")
                h.wait_for(lambda: not panel.generating(), timeout=300, what="the end of the answer")
                return app.execute("return window.__bench.chunks;"), cpu_seconds(web) - before

            streamed, streamed_cpu = ask({"body": text, "chunk_size": CHUNK_BYTES, "delay_ms": CHUNK_GAP_MS}, False)
            if profile:
                print("streamed:", json.dumps(app.execute("const p = window.__prof; const r = [p.spans, p.counts, window.__t]; "
                                                          "p.spans = {}; p.counts = {}; window.__t = {}; return r;")))
            # A different first line, so the answer is rendered afresh rather than found unchanged.
            whole, whole_cpu = ask({"body": "Once more.\n\n" + text[:-12]}, True)
            assert len(whole) == 1, whole
            shown = panel.answer_text()
            if profile:
                print("one render:", json.dumps(app.execute("return [window.__prof.spans, window.__prof.counts, window.__t];")))

    per_chunk = sorted(streamed)
    median = statistics.median(per_chunk)
    p95 = per_chunk[int(0.95 * (len(per_chunk) - 1))]
    one_render = whole[0]
    print(json.dumps({
        "answer_bytes": len(text.encode()),
        "chunk_bytes": CHUNK_BYTES,
        "chunks_rendered": len(streamed),
        "per_chunk_ms": {"median": round(median, 2), "p95": round(p95, 2), "max": round(per_chunk[-1], 2),
                         "last": round(streamed[-1], 2)},
        "streamed_total_ms": round(sum(streamed), 1),
        "one_render_of_final_text_ms": round(one_render, 2),
        "total_over_one_render": round(sum(streamed) / one_render, 1),
        # Whole-process CPU, idle work and the request itself included.
        "web_process_cpu_s": {"streamed": round(streamed_cpu, 2), "one_chunk": round(whole_cpu, 2),
                              "ratio": round(streamed_cpu / whole_cpu, 1) if whole_cpu else None},
        "final_text_shown": len(shown) > 0,
    }, indent=2))


if __name__ == "__main__":
    if not os.environ.get("ORVIK_BINARY"):
        sys.exit("set ORVIK_BINARY (and ORVIK_BUILD_DIR) to the test build")
    run()
