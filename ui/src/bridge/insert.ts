import { invoke } from "./transport";

/**
 * Types the answer the application took no paste of (offered by `paste_not_taken`), and
 * keeps the choice to type into that application from now on; rejects with the reason.
 */
export function typeInstead(): Promise<null> {
  return invoke<null>("insert.type_instead");
}
