// Markdown answers to safe HTML: GitHub-flavoured Markdown through marked, then DOMPurify
// keeping only what Markdown itself produces. The sanitised string is used as it is.

import DOMPurify from "dompurify";
import { Marked } from "marked";

const markdown = new Marked({ gfm: true, breaks: false, pedantic: false, async: false });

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

/** The answer's Markdown as sanitised HTML. */
export function renderMarkdown(text: string): string {
  const html = markdown.parse(text) as string;
  return purifier.sanitize(html, SANITIZE);
}
