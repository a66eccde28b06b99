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
 * Keeps an element's content equal to a growing answer while touching only what changed:
 * final nodes are never touched again, and the nodes after them follow the new final and
 * live blocks.
 */
export class AnswerDom {
  #element: HTMLElement;
  #epoch: number | null = null;
  #finalNodes = 0;

  constructor(element: HTMLElement) {
    this.#element = element;
  }

  show({ epoch, final, live }: AnswerUpdate): void {
    timed("answer: DOM", () => {
      const element = this.#element;
      if (epoch !== this.#epoch) {
        element.replaceChildren();
        this.#epoch = epoch;
        this.#finalNodes = 0;
      }
      const finalNodes = final ? [...final.childNodes] : [];
      morphChildren(element, this.#finalNodes, [...finalNodes, ...live.childNodes]);
      this.#finalNodes += finalNodes.length;
    });
  }
}
