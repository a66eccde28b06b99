import { reportError } from "./client";
import { failureMessage } from "./failureMessage";

/** Sends the error report `name` for a caught failure of any shape. */
export function reportFailure(name: string, failure: unknown): void {
  reportError(name, failureMessage(failure));
}
