// Per-rule cost of marked's lexer on one text, the same code in Node and in the page.
// `profileLexer(marked, text, options)` returns the whole lex time and, per rule, the calls
// one lex makes and the time of replaying exactly those calls (the lexer's own order and
// inputs), so rules whose cost differs between engines stand out. Replays repeat until they
// have run for a while: the page's clock has a resolution of about 1 ms.
//
// Node:  node bench/lexer_rules.js [extensions module]   (reads the text on stdin)
// Page:  bench/lexer_rules.py injects this file and marked's browser build.

function profileLexer(marked, text, options) {
  const { Lexer } = marked;
  const now = () => performance.now();
  const minMs = options.minMs ?? 200;
  // The lexer to profile: plain marked with GFM unless the caller builds its own.
  const makeLexer = options.makeLexer ?? (() => new Lexer({ gfm: true }));

  const lexMs = (() => {
    let runs = 0;
    const start = now();
    do {
      makeLexer().lex(text);
      runs += 1;
    } while (now() - start < minMs);
    return (now() - start) / runs;
  })();

  // Record every regular-expression call of one lex: rule name, expression, input, lastIndex.
  const calls = [];
  const wrapped = [];
  const wrap = (name, re) => {
    if (!(re instanceof RegExp) || Object.prototype.hasOwnProperty.call(re, "exec")) return re;
    const inner = Object.getPrototypeOf(re).exec;
    re.exec = function exec(input) {
      calls.push([name, re, String(input), re.lastIndex]);
      return inner.call(this, input);
    };
    wrapped.push(re);
    return re;
  };
  const lexer = makeLexer();
  const rules = lexer.tokenizer.rules;
  const originals = [];
  for (const group of ["block", "inline", "other"]) {
    for (const [key, value] of Object.entries(rules[group])) {
      if (value instanceof RegExp) wrap(`${group}.${key}`, value);
      else if (typeof value === "function") {
        originals.push([rules[group], key, value]);
        rules[group][key] = (...args) => wrap(`${group}.${key}()`, value(...args));
      }
    }
  }
  try {
    lexer.lex(text);
  } finally {
    for (const re of wrapped) delete re.exec;
    for (const [group, key, value] of originals) group[key] = value;
  }

  const byRule = new Map();
  for (const call of calls) {
    if (!byRule.has(call[0])) byRule.set(call[0], []);
    byRule.get(call[0]).push(call);
  }
  const perRule = [];
  for (const [name, list] of byRule) {
    let runs = 0;
    const start = now();
    do {
      for (const [, re, input, lastIndex] of list) {
        re.lastIndex = lastIndex;
        re.exec(input);
      }
      runs += 1;
    } while (now() - start < minMs / 4);
    const inputChars = list.reduce((sum, c) => sum + c[2].length, 0);
    perRule.push({ rule: name, calls: list.length, inputKB: +(inputChars / 1024).toFixed(1), ms: +((now() - start) / runs).toFixed(3) });
  }
  perRule.sort((a, b) => b.ms - a.ms);
  return { textKB: +(text.length / 1024).toFixed(1), lexMs: +lexMs.toFixed(2), regexMs: +perRule.reduce((s, r) => s + r.ms, 0).toFixed(2), perRule };
}

if (typeof module !== "undefined" && typeof require !== "undefined" && require.main === module) {
  const marked = require(require.resolve("marked", { paths: [require("path").join(__dirname, "..", "ui")] }));
  const text = require("fs").readFileSync(0, "utf8");
  console.log(JSON.stringify(profileLexer(marked, text, {}), null, 1));
} else if (typeof module !== "undefined") {
  module.exports = { profileLexer };
}
