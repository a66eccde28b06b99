#!/usr/bin/env python3
"""Render cost of a streamed answer in the real program's web view.

Streams a 50 KB Markdown answer in 100-byte chunks from the reference service into the
prompt panel, summoned on screen over a target window, then the same text again with its chunks handed to the page as one (the
anchor: one render of the final text). Reports two different things:

- page work: the page's busy time, summed from spans the page records while the benchmark
  sets `window.__orvikTiming` (User Timing measures): the bridge event (`http.body`: Base64
  decode, stream), the chunk's step in the generation (UTF-8 decode, panel state update,
  its subscribers) and the answer's render (React render and commit, Markdown, sanitising,
  the DOM change and the window-height measurement with the style and layout it forces).
  Per chunk: the busy time between its arrival and the next chunk's arrival, so a render
  that serves several coalesced chunks counts once, in the interval where it ran. Paint
  and the scroll follower's later frame callbacks are not page work in this sense; the
  breakdown lists the scroll follower separately.
- latency: from each chunk's arrival to the first change of the answer's DOM after it,
  which includes the wait for the once-a-frame render (for the one render: to the last
  change, the one that shows the text).

The one render of the final text is the bridge event, the state update and the render that
shows the text. The new question's empty answer renders first and takes the last answer's
nodes out; that render is reported apart ("renders_before_it_ms"), not in the anchor.

WebKit's clock has a resolution of about 1 ms here, so single spans are rounded; sums over
hundreds of spans are not biased by it.

Run inside a desktop session with the test build, in a private network namespace (the
reference service binds its fixed port):
  unshare -n sh -c 'ip link set lo up && tests/integration/desktop-session.sh -- env \
      ORVIK_BINARY=build/test/src/main/orvik-ai ORVIK_BUILD_DIR=build/test python3 bench/answer_render.py'
With ORVIK_BENCH_PROFILE set it also prints the per-phase breakdown (exclusive time of each
span: the time of nested spans is counted to them, not to the span around them); with
ORVIK_BENCH_SPANS=FILE it writes the raw spans there; with ORVIK_BENCH_SHOT=NAME it writes a
screenshot of the panel with the streamed answer to the test output folder.
"""

import json
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "integration"))

import orvik_harness as h  # noqa: E402
from target_app import Target, enable_accessibility, summon_key  # noqa: E402
from test_panel import Panel, Service, clear_credential, completed_app, store_credential  # noqa: E402
from processes import comm, descendants  # noqa: E402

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
// Chunk arrivals, the DOM changes of the answer and the page's own spans. With `combine`
// set, the chunks of an answer are held and handed over as one, so the answer renders once.
const bench = window.__bench = { arrivals: [], changes: [], combine: false, held: '' };
window.__orvikTiming = true;
const original = window.__orvik.dispatch;
const timed = (name, payload) => {
  const start = performance.now();
  bench.arrivals.push(start);
  try { original(name, payload); } finally { performance.measure('bridge event', { start, end: performance.now() }); }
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
  if (!records.some((r) => r.target.closest && r.target.closest('[data-answer]'))) return;
  bench.changes.push(performance.now());
}).observe(document, { subtree: true, childList: true, characterData: true });
// Where the answer's DOM change spends its time.
const sub = (proto, method, name) => {
  const inner = proto[method];
  proto[method] = function (...args) { const s = performance.now(); try { return inner.apply(this, args); } finally { performance.measure(name, { start: s, end: performance.now() }); } };
};
sub(Element.prototype, 'insertAdjacentHTML', 'answer DOM: parse and insert HTML');
sub(Element.prototype, 'replaceChildren', 'answer DOM: clear');
sub(Element.prototype, 'remove', 'answer DOM: remove nodes');
sub(Element.prototype, 'append', 'answer DOM: append nodes');
sub(Document.prototype, 'importNode', 'answer DOM: import nodes');
// The scroll follower works in resize observer and animation frame callbacks after the render
// (the panel's width watch is a resize observer too).
const follow = (name, ms) => performance.measure(name, { start: ms, end: performance.now() });
const raf = window.requestAnimationFrame;
window.requestAnimationFrame = (cb) => raf((t) => { const s = performance.now(); try { cb(t); } finally { follow('scroll follower: frame', s); } });
const RO = window.ResizeObserver;
window.ResizeObserver = class extends RO { constructor(cb) { super((...a) => { const s = performance.now(); try { cb(...a); } finally { follow('resize observers (scroll follower, panel width)', s); } }); } };
"""

TAKE = r"""
const spans = performance.getEntriesByType('measure').map((e) => [e.name, e.startTime, e.duration]);
performance.clearMeasures();
const b = window.__bench;
const r = { spans, arrivals: b.arrivals, changes: b.changes };
b.arrivals = []; b.changes = [];
return r;
"""

# Spans that make up page work; the others are nested in them or come later in the frame.
TOP_LEVEL = ("bridge event", "answer: chunk", "answer: render")


def exclusive(spans):
    """{name: [total exclusive ms, count]}: each span's time less the spans nested in it."""
    order = sorted(spans, key=lambda s: (s[1], -s[2]))
    out, stack = {}, []
    for name, start, duration in order:
        while stack and start >= stack[-1][1] + stack[-1][2] - 1e-9 and not (duration == 0 and start == stack[-1][1]):
            stack.pop()
        if stack:
            parent = stack[-1][0]
            out.setdefault(parent, [0.0, 0])[0] -= duration
        entry = out.setdefault(name, [0.0, 0])
        entry[0] += duration
        entry[1] += 1
        stack.append((name, start, duration))
    return out


def busy(spans, lo, hi):
    """Time covered by top-level spans starting in [lo, hi)."""
    intervals = sorted((s[1], s[1] + s[2]) for s in spans if s[0] in TOP_LEVEL and lo <= s[1] < hi)
    total, end = 0.0, float("-inf")
    for a, b in intervals:
        if b > end:
            total += b - max(a, end)
            end = b
    return total


def per_chunk(record):
    arrivals = record["arrivals"]
    bounds = arrivals[1:] + [float("inf")]
    work = [busy(record["spans"], lo, hi) for lo, hi in zip(arrivals, bounds)]
    changes = sorted(record["changes"])
    latency = []
    for at in arrivals:
        after = next((c for c in changes if c >= at), None)
        if after is not None:
            latency.append(after - at)
    return work, latency


def figures(values):
    values = sorted(values)
    return {"median": round(statistics.median(values), 2), "p95": round(values[int(0.95 * (len(values) - 1))], 2),
            "max": round(values[-1], 2)}


def breakdown(record):
    return {name: {"ms": round(ms, 1), "count": n} for name, (ms, n) in
            sorted(exclusive(record["spans"]).items(), key=lambda kv: -kv[1][0])}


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
        with completed_app() as app, Target(x=1300, y=700) as target:
            panel = Panel(app)
            panel.wait_view("prompt")
            # On screen, as users see it: a hidden page gets no frames, so no paint, resize
            # observers or scroll follower.
            target.activate()
            summon_key()
            h.wait_for(lambda: h.x_window_ids("Orvik AI"), what="the panel on screen")
            panel.click("[data-picker='action'] > button")
            panel.click_text("[role='menuitem']", "Quick Question")
            app.execute(INSTRUMENT)
            web = [pid for pid in descendants(app.driver.pid) if comm(pid).startswith("WebKitWebProces")]

            def ask(response, combine):
                service.script(responses={"/api/generate": [response]})
                app.execute("window.__bench.combine = arguments[0];" + TAKE, combine)
                before = cpu_seconds(web)
                panel.send("Explain everything.")
                h.wait_for(lambda: panel.generating(), what="the request")
                h.wait_for(lambda: not panel.generating(), timeout=300, what="the end of the answer")
                # The scroll follower's last frames.
                time.sleep(0.5)
                return app.execute(TAKE), cpu_seconds(web) - before

            streamed, streamed_cpu = ask({"body": text, "chunk_size": CHUNK_BYTES, "delay_ms": CHUNK_GAP_MS}, False)
            if os.environ.get("ORVIK_BENCH_SHOT"):
                print("screenshot:", app.screenshot(os.environ["ORVIK_BENCH_SHOT"], title="Orvik AI"))
            # A different first line, so the answer is rendered afresh rather than found unchanged.
            whole, whole_cpu = ask({"body": "Once more.\n\n" + text[:-12]}, True)
            assert len(whole["arrivals"]) == 1, whole["arrivals"]
            shown = panel.answer_text()

    work, latency = per_chunk(streamed)
    # The new question first renders its empty answer, which takes the last answer's nodes
    # out; the render of the final text is the one that lexes it. Both are reported, and the
    # anchor is the second with the bridge event and state update that led to it.
    spans = whole["spans"]
    lexing = max((s for s in spans if s[0] == "answer: lex"), key=lambda s: s[2])
    renders = [s for s in spans if s[0] == "answer: render"]
    final_render = [s for s in renders if s[1] <= lexing[1] <= s[1] + s[2]][-1]
    clearing = sum(s[2] for s in renders if s[1] < final_render[1] and s[2] > 0)
    one_render = final_render[2] + sum(s[2] for s in spans if s[0] in ("bridge event", "answer: chunk"))
    # The one render's DOM change that shows the final text is the last one.
    one_latency = [max(whole["changes"]) - whole["arrivals"][0]] if whole["changes"] else []
    report = {
        "answer_bytes": len(text.encode()),
        "chunk_bytes": CHUNK_BYTES,
        "chunks": len(work),
        "renders": sum(1 for s in streamed["spans"] if s[0] == "answer: render"),
        "page_work_per_chunk_ms": figures(work),
        "arrival_to_dom_latency_ms": figures(latency),
        "streamed_total_page_work_ms": round(sum(work), 1),
        "one_render_of_final_text_ms": round(one_render, 1),
        "renders_before_it_ms": round(clearing, 1),
        "one_render_arrival_to_dom_ms": round(one_latency[0], 1) if one_latency else None,
        "total_over_one_render": round(sum(work) / one_render, 2) if one_render else None,
        # Whole-process CPU, idle work and the request itself included.
        "web_process_cpu_s": {"streamed": round(streamed_cpu, 2), "one_chunk": round(whole_cpu, 2),
                              "ratio": round(streamed_cpu / whole_cpu, 1) if whole_cpu else None},
        "final_text_shown": bool(shown),
        "load_average": os.getloadavg()[0],
    }
    if os.environ.get("ORVIK_BENCH_SPANS"):
        with open(os.environ["ORVIK_BENCH_SPANS"], "w") as f:
            json.dump({"streamed": streamed, "one_render": whole}, f)
    if os.environ.get("ORVIK_BENCH_PROFILE"):
        report["breakdown_streamed"] = breakdown(streamed)
        report["breakdown_one_render"] = breakdown(whole)
    print(json.dumps(report, indent=2))


if __name__ == "__main__":
    if not os.environ.get("ORVIK_BINARY"):
        sys.exit("set ORVIK_BINARY (and ORVIK_BUILD_DIR) to the test build")
    run()
