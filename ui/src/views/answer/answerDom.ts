import { timed } from "../../services/pageTiming";
import type { AnswerUpdate } from "./renderMarkdown";

function sameElement(a: Element, b: Element): boolean {
  if (a.nodeName !== b.nodeName || a.attributes.length !== b.attributes.length) return false;
  for (const { name, value } of b.attributes) if (a.getAttribute(name) !== value) return false;
  return true;
}

/**
 * Makes `parent`'s children from `start` on equal to `incoming`, keeping the nodes that
 * already match and changing text in place. Adding and taking out nodes is slow in
 * WebKit while an accessibility client is listening (each node sends its own accessibility
 * signals), so a growing block keeps its nodes and only the changed ones are replaced.
 */
function morphChildren(parent: Node, start: number, incoming: Node[]): void {
  let at = start;
  for (const [index, next] of incoming.entries()) {
    const current = parent.childNodes[at] ?? null;
    if (current === null) {
      // New nodes go in at once: one insertion is far cheaper than one per node.
      const rest = document.createDocumentFragment();
      rest.append(...incoming.slice(index));
      parent.appendChild(rest);
      return;
    } else if (current.nodeType === Node.TEXT_NODE && next.nodeType === Node.TEXT_NODE) {
      if ((current as Text).data !== (next as Text).data) (current as Text).data = (next as Text).data;
    } else if (
      current.nodeType === Node.ELEMENT_NODE &&
      next.nodeType === Node.ELEMENT_NODE &&
      sameElement(current as Element, next as Element)
    ) {
      morphChildren(current, 0, [...next.childNodes]);
    } else {
      parent.replaceChild(next, current);
    }
    at += 1;
  }
  while (parent.childNodes.length > at) parent.lastChild!.remove();
}

/**
 * Keeps the answer shown in `host` equal to a growing answer while touching only what
 * changed: final nodes are never touched again, and the nodes after them follow the new
 * final and live blocks. Each answer gets an element of its own (`.answer`, `data-answer`),
 * so the next answer takes the last one out as one node rather than node by node.
 */
export class AnswerDom {
  #host: HTMLElement;
  #element: HTMLElement | null = null;
  #epoch: number | null = null;
  #finalNodes = 0;

  constructor(host: HTMLElement) {
    this.#host = host;
  }

  show({ epoch, nodes, final }: AnswerUpdate): void {
    timed("answer: DOM", () => {
      if (epoch !== this.#epoch || this.#element === null) {
        const element = document.createElement("div");
        element.className = "answer";
        element.dataset.answer = "";
        this.#host.replaceChildren(element);
        this.#element = element;
        this.#epoch = epoch;
        this.#finalNodes = 0;
      }
      morphChildren(this.#element, this.#finalNodes, [...nodes.childNodes]);
      this.#finalNodes += final;
    });
  }
}
