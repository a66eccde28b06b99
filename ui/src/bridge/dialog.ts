import { invoke } from "./transport";

export interface AskOptions {
  title: string;
  message: string;
  kind?: "info" | "warning" | "error";
  okLabel: string;
  cancelLabel: string;
}

/** A native confirmation, modal to the calling window; true when the user confirms. */
export function ask(options: AskOptions): Promise<boolean> {
  return invoke<boolean>("dialog.ask", { kind: "info", ...options });
}
