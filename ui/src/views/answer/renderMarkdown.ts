// Markdown answers to safe HTML: GitHub-flavoured Markdown through marked, then DOMPurify
// keeping only what Markdown itself produces. The sanitised nodes are shown as they are.

import DOMPurify from "dompurify";
import { Lexer, Marked, Parser, type Links, type Token, type TokensList } from "marked";
import { timed } from "../../services/pageTiming";
import { FastTokenizer } from "./fastLexerRules";
import { withSafeMailtoFields } from "./mailtoFields";

const markdown = new Marked({ gfm: true, breaks: false, pedantic: false, async: false });
// The same tokens as marked's own, from rules that WebKit runs fast.
const tokenizer = new FastTokenizer();

// The elements and attributes that marked's GFM output contains.
const ALLOWED_TAGS = [
  "p", "br", "hr", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "pre", "code",
  "ul", "ol", "li", "input", "em", "strong", "del", "a", "img",
  "table", "thead", "tbody", "tr", "th", "td",
];
const ALLOWED_ATTR = ["href", "title", "src", "alt", "class", "start", "align", "type", "checked", "disabled"];
const SAFE_URL = /^(?:https?|mailto):/i;
const CODE_LANGUAGE = /^language-[\w#+.-]+$/;

const purifier = DOMPurify(window);

// Link and image addresses must be http, https or mailto; nothing else (relative,
// data:, javascript:, ...) survives. DOMPurify would keep data: images on its own.
purifier.addHook("uponSanitizeAttribute", (node, data) => {
  const name = data.attrName;
  if (name === "href" || name === "src") {
    if (!SAFE_URL.test(data.attrValue.replace(/[\s\u0000-\u001f]/g, ""))) data.keepAttr = false;
    else data.attrValue = withSafeMailtoFields(data.attrValue);
    return;
  }
  // Classes could restyle or overlay the panel; only a code block's language stays.
  if (name === "class" && !(node.nodeName === "CODE" && CODE_LANGUAGE.test(data.attrValue))) data.keepAttr = false;
  // Only task-list check boxes are inputs.
  if (name === "type" && !(node.nodeName === "INPUT" && data.attrValue === "checkbox")) data.keepAttr = false;
});
purifier.addHook("uponSanitizeElement", (node, data) => {
  if (data.tagName === "input" && (node as Element).getAttribute?.("type") !== "checkbox") {
    node.parentNode?.removeChild(node);
  }
});

const SANITIZE = {
  ALLOWED_TAGS,
  ALLOWED_ATTR,
  ALLOW_DATA_ATTR: false,
  ALLOW_ARIA_ATTR: false,
  ALLOWED_URI_REGEXP: SAFE_URL,
  // Plain values such as align="left" are not addresses.
  ADD_URI_SAFE_ATTR: ["align", "start", "type", "checked", "disabled"],
};

function sanitize(html: string): string {
  return timed("answer: sanitise", () => purifier.sanitize(html, SANITIZE));
}

const SANITIZE_TO_NODES = { ...SANITIZE, RETURN_DOM_FRAGMENT: true as const };

// The sanitiser has parsed the HTML into nodes already: handing them over saves serialising
// them and parsing the string again on insertion.
function sanitizeToNodes(html: string): DocumentFragment {
  // Null only for markup that cannot be parsed at all (XHTML); HTML always parses.
  return timed("answer: sanitise", () => purifier.sanitize(html, SANITIZE_TO_NODES)) ?? document.createDocumentFragment();
}

function lex(source: string, knownLinks: Links): TokensList {
  const lexer = new Lexer({ ...markdown.defaults, tokenizer });
  Object.assign(lexer.tokens.links, knownLinks);
  return timed("answer: lex", () => lexer.lex(source));
}

function tokensToHtml(tokens: Token[]): string {
  return timed("answer: html", () => Parser.parse(tokens, { ...markdown.defaults }));
}

/** The answer's Markdown as sanitised HTML. */
export function renderMarkdown(text: string): string {
  return sanitize(tokensToHtml(lex(text, Object.create(null))));
}

// Blocks this close to the end may still change as text arrives (a list turning loose,
// a paragraph becoming a heading or a table); earlier blocks are final.
const LIVE_BLOCKS = 2;

// A long text is lexed in steps of about this many characters, as if it had streamed in.
// With marked's own rules, WebKit read the whole rest of the text at every token, so one
// pass over 50 KB took many times longer than 25 passes over 2 KB; FastTokenizer removed
// that cost, and the steps now only keep each lex short.
const LEX_STEP = 2048;
// A link definition anywhere in a text can change earlier blocks, so such texts are lexed whole.
const LINK_DEFINITION = /^ {0,3}\[[^\]]+\]:/m;

function containsHtml(token: Token): boolean {
  if (token.type === "html") return true;
  const nested = [
    ...((token as { tokens?: Token[] }).tokens ?? []),
    ...((token as { items?: Token[] }).items ?? []),
    ...((token as { header?: { tokens: Token[] }[] }).header ?? []).flatMap((cell) => cell.tokens),
    ...((token as { rows?: { tokens: Token[] }[][] }).rows ?? []).flat().flatMap((cell) => cell.tokens),
  ];
  return nested.some(containsHtml);
}

/** How many leading tokens are final: all but the live blocks, and none from raw HTML on. */
function finalCount(tokens: Token[]): number {
  let blocks = 0;
  let cut = tokens.length;
  for (let i = tokens.length - 1; i >= 0 && blocks < LIVE_BLOCKS; i--) {
    if (tokens[i]!.type !== "space") blocks += 1;
    cut = i;
  }
  if (blocks < LIVE_BLOCKS) return 0;
  // Raw HTML can open an element in one block and close it in another.
  const html = tokens.slice(0, cut).findIndex(containsHtml);
  return html === -1 ? cut : html;
}

/**
 * One step of a growing answer's rendering. The shown answer is the final nodes of every
 * step since the last one with a new `epoch`, in order, followed by this step's live nodes
 * (which replace the previous step's).
 */
export interface AnswerUpdate {
  /** Changes when the answer starts over: everything shown so far goes. */
  epoch: number;
  /** This step's nodes: first the blocks that became final in it (they never change again),
   * then the blocks that may still change. */
  nodes: DocumentFragment;
  /** How many of the leading nodes are final. */
  final: number;
}

// Stands between the final and the live blocks while both are sanitised as one text. Final
// blocks hold no raw HTML, so nothing before it can be an element like it.
const FINAL_END = "orvik:final-end";

/** Sanitises the final and the live blocks in one pass and tells where the final ones end. */
function sanitizeStep(finalHtml: string, liveHtml: string): { nodes: DocumentFragment; final: number } {
  if (finalHtml === "") return { nodes: sanitizeToNodes(liveHtml), final: 0 };
  const nodes = sanitizeToNodes(`${finalHtml}<hr title="${FINAL_END}">${liveHtml}`);
  const children = nodes.childNodes;
  for (let i = 0; i < children.length; i++) {
    const node = children[i]!;
    if (node.nodeName === "HR" && (node as Element).getAttribute("title") === FINAL_END) {
      node.remove();
      return { nodes, final: i };
    }
  }
  // Unreachable for marked's output; showing it all as live is still right.
  return { nodes, final: 0 };
}

/**
 * Renders a growing answer: blocks that can no longer change are rendered once and only
 * the rest is parsed and sanitised again, so each chunk costs about the size of the last
 * blocks instead of the whole answer. At every step, the final nodes so far and the live
 * nodes serialise to the string that renderMarkdown gives for the whole text.
 */
export class AnswerRenderer {
  // The final blocks: their source (a prefix of the answer) and their link definitions
  // (the first definition of a label wins, as in a whole parse).
  #source = "";
  #links: Links = Object.create(null);
  #epoch = 0;

  render(answer: string): AnswerUpdate {
    // The lexer reads line breaks this way too; doing it first keeps sources comparable.
    const text = answer.includes("\r") ? answer.replace(/\r\n?/g, "\n") : answer;
    if (!text.startsWith(this.#source)) this.#reset();
    const final: Token[][] = [];
    if (!(text.includes("]:") && LINK_DEFINITION.test(text))) {
      // Long tails go through prefixes ending at line ends, keeping only their final blocks.
      for (;;) {
        const end = text.indexOf("\n", this.#source.length + LEX_STEP);
        if (end === -1 || end + 1 >= text.length) break;
        const before = this.#source.length;
        const step = this.#step(text.slice(0, end + 1));
        if (step === null || this.#source.length === before) break;
        if (step.final.length > 0) final.push(step.final);
      }
    }
    let last = this.#step(text);
    if (last === null) {
      // A new definition in the tail may turn references in the final blocks into links.
      this.#reset();
      final.length = 0;
      last = this.#step(text)!;
    }
    if (last.final.length > 0) final.push(last.final);
    return { epoch: this.#epoch, ...sanitizeStep(final.map(tokensToHtml).join(""), tokensToHtml(last.live)) };
  }

  /** Lexes the text after the final blocks, keeping what became final; null when the text
   * brings a link definition that earlier final blocks may use. */
  #step(text: string): { final: Token[]; live: Token[] } | null {
    const tail = text.slice(this.#source.length);
    const tokens = lex(tail, this.#links);
    if (this.#source !== "" && Object.keys(tokens.links).length !== Object.keys(this.#links).length) return null;
    let cut = finalCount(tokens);
    const finalSource = tokens
      .slice(0, cut)
      .map((token) => token.raw)
      .join("");
    // Blocks are kept only when they cover their source exactly (the lexer trims some ends).
    if (!tail.startsWith(finalSource)) cut = 0;
    const final = tokens.slice(0, cut);
    this.#source += finalSource.length > 0 && cut > 0 ? finalSource : "";
    // Only definitions in final blocks are final: a live one may still be growing.
    for (const token of final) {
      if (token.type === "def" && !(token.tag in this.#links)) {
        this.#links[token.tag] = { href: token.href, title: token.title };
      }
    }
    return { final, live: tokens.slice(cut) };
  }

  #reset(): void {
    this.#source = "";
    this.#links = Object.create(null);
    this.#epoch += 1;
  }
}
