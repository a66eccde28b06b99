#!/usr/bin/env python3
"""Where a long answer's style and layout time goes in the real program's web view.

Shows the 50 KB answer of answer_render.py in the panel on screen, takes its HTML,
then times in the page, for the answer's element as it is and with each of a few
style changes: putting the HTML in (parse), the style recalculation, the layout,
a chunk's worth of text added at the end with the layout after it, and a new
block added at the end with the style and layout after it. Figures
only (the first time and the median of REPEAT times, ms); WebKit's clock is rounded to about 1 ms.

  unshare -n sh -c 'ip link set lo up && tests/integration/desktop-session.sh -- env \
      ORVIK_BINARY=build/test/src/main/orvik-ai ORVIK_BUILD_DIR=build/test python3 bench/answer_layout.py'
"""

import json
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "integration"))
sys.path.insert(0, HERE)

import orvik_harness as h  # noqa: E402
from answer_render import markdown_answer  # noqa: E402
from target_app import Target, enable_accessibility, summon_key  # noqa: E402
from test_panel import Panel, Service, clear_credential, completed_app, store_credential  # noqa: E402

REPEAT = 7

# Changes tried against the answer as it is; each is a style sheet added for the run, or
# (a pair) a style sheet and a change of the answer's HTML.
VARIANTS = {
    "as it is": "",
    "no content-visibility": ".answer > * { content-visibility: visible !important; }",
    "every block content-visibility": ".answer > * { content-visibility: auto; contain-intrinsic-size: auto 40px; }",
    "no overflow-wrap": ".answer { overflow-wrap: normal !important; }",
    "no copy buttons": ".code-copy { display: none !important; }",
    # Fewer nodes for the same content (and the same accessible text): the line breaks
    # marked leaves between tags, and the code element inside each code block.
    "no line breaks between tags": ("", lambda html: re.sub(r">\n+<", "><", html)),
    "code blocks without their code element": (
        "", lambda html: re.sub(r"<pre><code[^>]*>", "<pre>", html).replace("</code></pre>", "</pre>")),
}

PROBE = r"""
const [original, sheet, repeat, html] = arguments;
const answer = document.querySelector('[data-answer]');
const style = document.createElement('style');
style.textContent = sheet;
document.head.append(style);
const now = () => performance.now();
const median = (v) => v.sort((a, b) => a - b)[v.length >> 1];
const out = { parse: [], style: [], layout: [], append_layout: [], new_block_layout: [], new_block_style: [] };
for (let i = 0; i < repeat; i++) {
  answer.replaceChildren();
  answer.offsetHeight;
  let t = now();
  answer.innerHTML = html;
  out.parse.push(now() - t);
  t = now();
  getComputedStyle(answer.lastElementChild).color;
  out.style.push(now() - t);
  t = now();
  answer.offsetHeight;
  out.layout.push(now() - t);
  // A chunk arriving: text added to the last paragraph, then the layout the panel's measure forces.
  const last = answer.querySelector(':scope > p:last-of-type') || answer.lastElementChild;
  for (let k = 0; k < 5; k++) {
    t = now();
    last.append(' and some more text of a chunk');
    answer.offsetHeight;
    out.append_layout.push(now() - t);
  }
  // A chunk that starts a block: a new paragraph at the end of the answer.
  for (let k = 0; k < 5; k++) {
    const p = document.createElement('p');
    p.textContent = 'A new paragraph of a chunk.';
    t = now();
    answer.append(p);
    getComputedStyle(p).color;
    out.new_block_style.push(now() - t);
    t = now();
    answer.offsetHeight;
    out.new_block_layout.push(now() - t);
  }
}
// The answer's blocks as the renderer hands them over (nodes of the sanitiser's own document),
// put in and taken out one by one or inside one element of their own, each with the layout after it.
const parsed = () => new DOMParser().parseFromString('<body>' + html, 'text/html').body;
out.insert_blocks = []; out.clear_blocks = []; out.insert_grouped = []; out.clear_grouped = [];
for (let i = 0; i < repeat; i++) {
  answer.replaceChildren();
  answer.offsetHeight;
  let body = parsed();
  let t = now();
  answer.append(...body.childNodes);
  answer.offsetHeight;
  out.insert_blocks.push(now() - t);
  t = now();
  answer.replaceChildren();
  answer.offsetHeight;
  out.clear_blocks.push(now() - t);
  body = parsed();
  const group = document.createElement('div');
  t = now();
  group.append(...body.childNodes);
  answer.append(group);
  answer.offsetHeight;
  out.insert_grouped.push(now() - t);
  t = now();
  answer.replaceChildren();
  answer.offsetHeight;
  out.clear_grouped.push(now() - t);
}
answer.innerHTML = original;
style.remove();
const r = {};
for (const [k, v] of Object.entries(out)) r[k] = [Math.round(v[0]), Math.round(median(v) * 10) / 10];
const walker = document.createTreeWalker(parsed(), NodeFilter.SHOW_ALL);
let nodes = 0;
while (walker.nextNode()) nodes++;
r.nodes = nodes;
return r;
"""


def run():
    text = markdown_answer(50_000)
    clear_credential()
    enable_accessibility(True)
    state = os.path.join(tempfile.mkdtemp(prefix="orvik-bench-"), "sessions.sqlite")
    with Service(state) as service:
        store_credential(service.call("POST", "/__test/session", {})["credential"])
        with completed_app() as app, Target(x=1300, y=700) as target:
            panel = Panel(app)
            panel.wait_view("prompt")
            target.activate()
            summon_key()
            h.wait_for(lambda: h.x_window_ids("Orvik AI"), what="the panel on screen")
            panel.click("[data-picker='action'] > button")
            panel.click_text("[role='menuitem']", "Quick Question")
            service.script(responses={"/api/generate": [{"body": text}]})
            panel.send("Explain everything.")
            h.wait_for(lambda: panel.generating(), what="the request")
            h.wait_for(lambda: not panel.generating(), timeout=300, what="the end of the answer")
            html = app.execute("return document.querySelector('[data-answer]').innerHTML;")
            # Twice, in turn, so a variant's place in the run does not show in its figures.
            report = {}
            for round_ in (1, 2):
                for name, variant in VARIANTS.items():
                    sheet, change = variant if isinstance(variant, tuple) else (variant, lambda html: html)
                    report[f"{name} ({round_})"] = app.execute(PROBE, html, sheet, REPEAT, change(html))
    report["load_average"] = os.getloadavg()[0]
    print(json.dumps(report, indent=2))


if __name__ == "__main__":
    if not os.environ.get("ORVIK_BINARY"):
        sys.exit("set ORVIK_BINARY (and ORVIK_BUILD_DIR) to the test build")
    run()
