import { timed } from "../../services/pageTiming";
import type { AnswerUpdate } from "./renderMarkdown";

/**
 * Keeps an element's content equal to a growing answer while touching only what changed:
 * final nodes are appended once, and only the live nodes are replaced.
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
      while (element.childNodes.length > this.#finalNodes) element.lastChild!.remove();
      if (final) {
        element.append(final);
        this.#finalNodes = element.childNodes.length;
      }
      element.append(live);
    });
  }
}
