// The panel sizes its window to its content, so its container takes its content's height
// instead of filling the window.
export const PANEL_CONTAINER_FIT = "h-auto!";

export const PANEL_CONTAINER_ERROR = "border-danger/60!";
