/** Marks a region inside a window container where presses never move the window. */
export const NO_DRAG_ATTRIBUTE = "data-no-drag";

// Presses on (or inside) these elements belong to the element, not to the window.
const INTERACTIVE = [
  "button",
  "a",
  "input",
  "textarea",
  "select",
  '[role="button"]',
  '[role="menuitem"]',
  '[role="textbox"]',
  '[contenteditable]:not([contenteditable="false"])',
  `[${NO_DRAG_ATTRIBUTE}]`,
].join(",");

/** True when a mouse press should start a native move of the window. */
export function pressStartsWindowDrag(press: { button: number; target: EventTarget | null }): boolean {
  if (press.button !== 0) return false;
  const target = press.target;
  if (!(target instanceof Element)) return false;
  return target.closest(INTERACTIVE) === null;
}
