import { invoke } from "./transport";

/** The clipboard, written by the native side: page script has no clipboard access. */
export const clipboard = {
  writeText: (text: string) => invoke<null>("clipboard.write_text", { text }),
};
