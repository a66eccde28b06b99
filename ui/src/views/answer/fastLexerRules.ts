// Lexer rules that JavaScriptCore runs slowly, replaced by equivalents it runs fast.
//
// marked writes most rules as /^.../ and runs them on what is left of the text at every
// token. JavaScriptCore runs some of them (those its regex compiler leaves to its
// interpreter: repeated groups, backreferences) by trying every start position, although
// `^` fails at all but the first, so each call reads the whole rest of the text: a 50 KB
// answer took ~600 ms to lex in the view against ~60 ms in Node (bench/lexer_rules.py).
// The sticky flag makes the engine try position 0 only. Where every top-level alternative
// begins with `^` and the expression is not multiline, position 0 is the only place it can
// match anyway, so the sticky twin gives the same match with the same groups. Rules that
// the compiler handles cost the same either way (measured), so all anchored rules change.

import { Tokenizer, type MarkedOptions, type Tokens } from "marked";

type Rules = Tokenizer["rules"];

/** A sticky expression that always starts at position 0, whatever lastIndex was left. */
class FromStart extends RegExp {
  override exec(input: string): RegExpExecArray | null {
    this.lastIndex = 0;
    return super.exec(input);
  }
}

/** Whether every top-level alternative of a pattern begins with `^`. */
export function startsAnchored(source: string): boolean {
  let depth = 0;
  let alternativeStart = true;
  for (let i = 0; i < source.length; i++) {
    const c = source[i];
    if (alternativeStart && depth === 0 && c !== "^") return false;
    alternativeStart = false;
    if (c === "\\") {
      i += 1;
    } else if (c === "[") {
      // A class ends at the first unescaped `]` after its first character.
      for (i += source[i + 1] === "^" ? 2 : 1; i < source.length && source[i] !== "]"; i++) {
        if (source[i] === "\\") i += 1;
      }
    } else if (c === "(") {
      depth += 1;
    } else if (c === ")") {
      depth -= 1;
    } else if (c === "|" && depth === 0) {
      alternativeStart = true;
    }
  }
  return !alternativeStart;
}

/** The expression as a sticky twin when that cannot change its matches, else itself. */
export function fromStart(rule: RegExp): RegExp {
  if (/[gmy]/.test(rule.flags) || !startsAnchored(rule.source)) return rule;
  return new FromStart(rule.source, rule.flags + "y");
}

function convert<K extends string>(group: Record<K, RegExp>): Record<K, RegExp> {
  const out = { ...group };
  for (const key of Object.keys(out) as K[]) {
    if (out[key] instanceof RegExp) out[key] = fromStart(out[key]);
  }
  return out;
}

let cache: { block: object; inline: object; rules: Rules } | null = null;

/** The lexer's rules with the anchored block and inline rules made sticky (made once per rule set). */
export function anchoredRules(rules: Rules): Rules {
  if (cache?.block !== rules.block || cache.inline !== rules.inline) {
    cache = {
      block: rules.block,
      inline: rules.inline,
      rules: { other: rules.other, block: convert(rules.block), inline: convert(rules.inline) },
    };
  }
  return cache.rules;
}

// A setext heading's text runs to its underline without crossing a blank line, so the
// underline, if any, comes before the first blank line. Without one there, the heading
// rule (slow in WebKit even when sticky: it walks the paragraph one character at a time
// in the interpreter) cannot match and is skipped.
const BLANK_LINE = /\n[ \t]*\n/;
const UNDERLINE = /\n {0,3}(?:=+|-+)[ \t]*(?:\n|$)/;

/** False when `src` cannot start with a setext heading. */
export function maySetextHeading(src: string): boolean {
  const blank = src.search(BLANK_LINE);
  return UNDERLINE.test(blank === -1 ? src : src.slice(0, blank));
}

/**
 * marked's tokenizer with the anchored rules made sticky and the setext heading rule tried
 * only where it can match: the same tokens, in WebKit many times faster. Give it to the
 * lexer as the `tokenizer` option.
 */
export class FastTokenizer extends Tokenizer {
  constructor(options?: MarkedOptions) {
    super(options);
    // Each lexer hands its tokenizer the rules for its options; these take their place.
    // marked declares `rules` as a field, so the accessor goes on the instance.
    let rules = this.rules;
    Object.defineProperty(this, "rules", {
      get: () => rules,
      set: (given: Rules) => {
        rules = given === undefined ? given : anchoredRules(given);
      },
      enumerable: true,
      configurable: true,
    });
  }

  override lheading(src: string): Tokens.Heading | undefined {
    // Pedantic headings may cross lines of spaces, so the test does not hold for them.
    return this.options.pedantic || maySetextHeading(src) ? super.lheading(src) : undefined;
  }
}
