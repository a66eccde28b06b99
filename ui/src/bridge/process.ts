import { invoke } from "./transport";

/** Process control: ending the program (the answer never arrives). */
export const processControl = {
  exit: (code: number) => invoke<null>("process.exit", { code }),
};
