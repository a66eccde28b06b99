#!/usr/bin/env python3
"""Per-rule cost of marked's lexer in the real program's web view, next to Node's.

Loads marked's browser build and bench/lexer_rules.js into the page of the test build and
lexes the answer benchmark's 50 KB Markdown: the whole lex, then each expression the lexer
ran, replayed with the inputs of that lex. The same profile runs in Node for comparison.
It profiles three lexers in turn: marked as it is, marked with its anchored rules sticky, and
the answer renderer's (sticky rules and the setext heading test, from
ui/src/views/answer/fastLexerRules.ts compiled for the page), and reports per rule the best of
three runs of each.
With ORVIK_LEXER_JSON=FILE it writes all runs there.

Run inside a desktop session with the test build:
  tests/integration/desktop-session.sh -- env ORVIK_BINARY=build/test/src/main/orvik-ai \
      ORVIK_BUILD_DIR=build/test python3 bench/lexer_rules.py
"""

import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "integration"))

import orvik_harness as h  # noqa: E402
from answer_render import markdown_answer  # noqa: E402

RUNS = 3
MARKED = os.path.join(ROOT, "ui", "node_modules", "marked", "lib", "marked.umd.js")
PROFILE = os.path.join(HERE, "lexer_rules.js")
ESBUILD = os.path.join(ROOT, "ui", "node_modules", ".bin", "esbuild")
FAST = os.path.join(ROOT, "ui", "src", "views", "answer", "fastLexerRules.ts")


def fast_module():
    """The answer renderer's lexer changes, compiled for the page and Node."""
    # marked stays out of the bundle: the module gets the copy being profiled as `marked`.
    return ("const require = () => marked;\n" + subprocess.run(
        [ESBUILD, FAST, "--bundle", "--format=iife", "--global-name=__fast", "--external:marked"],
        capture_output=True, text=True, check=True).stdout + "; return __fast;")


# Given `marked`, `Fast` (the answer renderer's lexer changes), `variant` and `text`: the
# profile. Variants: marked as it is; its anchored rules sticky; the answer renderer's lexer
# (sticky rules and the setext heading test).
RUN = """
let makeLexer;
if (variant === 'sticky rules') {
  // Only the sticky rules, without the setext heading test.
  const tokenizer = new marked.Tokenizer();
  makeLexer = () => {
    const lexer = new marked.Lexer({ gfm: true, tokenizer });
    tokenizer.rules = Fast.anchoredRules(tokenizer.rules);
    return lexer;
  };
} else if (variant === 'answer renderer') {
  const tokenizer = new Fast.FastTokenizer();
  makeLexer = () => new marked.Lexer({ gfm: true, tokenizer });
}
return profileLexer(marked, text, { makeLexer });
"""
VARIANTS = ("marked", "sticky rules", "answer renderer")


def page_profile(app, text, fast, variant):
    # The page's policy forbids eval, so the code comes in as the script WebDriver runs.
    load = ("(function () { var module = { exports: {} }; var exports = module.exports;\n"
            + open(MARKED).read() + "\n window.__probeMarked = module.exports; })();\n"
            "(function () { var module = { exports: {} };\n"
            + open(PROFILE).read() + "\n window.__probeProfile = module.exports.profileLexer; })();\n"
            "window.__probeFast = (function (marked) {" + fast + "})(window.__probeMarked);")
    app.execute(load)
    return app.execute(
        "const marked = window.__probeMarked, profileLexer = window.__probeProfile, text = arguments[0];"
        "const Fast = window.__probeFast, variant = arguments[1];" + RUN, text, variant)


def node_profile(text, fast, variant):
    script = ("const marked = require(require.resolve('marked', { paths: [process.argv[1] + '/ui'] }));"
              "const { profileLexer } = require(process.argv[1] + '/bench/lexer_rules.js');"
              "const Fast = (new Function('marked', process.argv[2]))(marked), variant = process.argv[3];"
              "const text = require('fs').readFileSync(0, 'utf8');"
              "console.log(JSON.stringify((() => {" + RUN + "})()));")
    out = subprocess.run(["node", "-e", script, os.path.abspath(ROOT), fast, variant],
                         input=text, capture_output=True, text=True, check=True).stdout
    return json.loads(out)


def best(runs):
    """Per rule, the least time over the runs (the page's garbage collector adds noise)."""
    rules = {}
    for run in runs:
        for r in run["perRule"]:
            if r["rule"] not in rules or r["ms"] < rules[r["rule"]]["ms"]:
                rules[r["rule"]] = r
    return {"lexMs": min(r["lexMs"] for r in runs), "rules": rules}


def table(page, node, rows=20):
    """One row per rule, slowest in the page under marked's own rules first."""
    lines = ["lex ms (page / node): " + ", ".join(
        f"{v} {page[v]['lexMs']:.0f} / {node[v]['lexMs']:.0f}" for v in VARIANTS)]
    lines.append(f"{'rule':34} {'calls':>6} {'input KB':>9} " + " ".join(f"{v[:15]:>15}" for v in VARIANTS)
                 + f" {'node (marked)':>14}")
    rules = sorted(page["marked"]["rules"].values(), key=lambda r: -r["ms"])
    for r in rules[:rows]:
        cells = " ".join(f"{page[v]['rules'].get(r['rule'], {}).get('ms', float('nan')):15.2f}" for v in VARIANTS)
        n = node["marked"]["rules"].get(r["rule"], {}).get("ms", float("nan"))
        lines.append(f"{r['rule']:34} {r['calls']:6} {r['inputKB']:9} {cells} {n:14.3f}")
    return "\n".join(lines)


def main():
    text = markdown_answer(50_000)
    fast = fast_module()
    runs = {}
    with h.App() as app:
        h.wait_for(lambda: app.execute("return document.readyState") == "complete", what="the page")
        # In turn, so that all variants see the same load.
        for _ in range(RUNS):
            for variant in VARIANTS:
                runs.setdefault(variant, []).append(page_profile(app, text, fast, variant))
    page = {v: best(runs[v]) for v in VARIANTS}
    node = {v: best([node_profile(text, fast, v)]) for v in VARIANTS}
    print(f"best of {RUNS} runs in the page per rule; ms per lex of the text")
    print(table(page, node))
    print("load average:", os.getloadavg()[0])
    if os.environ.get("ORVIK_LEXER_JSON"):
        with open(os.environ["ORVIK_LEXER_JSON"], "w") as f:
            json.dump({"page": runs, "node": node}, f, indent=1)


if __name__ == "__main__":
    if not os.environ.get("ORVIK_BINARY"):
        sys.exit("set ORVIK_BINARY (and ORVIK_BUILD_DIR) to the test build")
    main()
