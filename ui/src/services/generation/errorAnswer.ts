import type { ShownError } from "./conversation";

export const UNEXPECTED_ERROR = "An unexpected error occurred";
export const EMPTY_RESPONSE = "Empty response";
/** The type of the error shown when no service answered; the next answer clears it. */
export const UNREACHABLE = "UNREACHABLE";

export function unreachableError(host: string): ShownError {
  return { message: `Cannot reach the Orvik AI service at ${host}`, type: UNREACHABLE };
}

/** The error to show for a failed status, from the body's `message` and `type`. */
export function errorFromBody(body: string): ShownError {
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    return { message: UNEXPECTED_ERROR };
  }
  if (typeof parsed !== "object" || parsed === null) return { message: UNEXPECTED_ERROR };
  const { message, type } = parsed as Record<string, unknown>;
  const shown: ShownError = { message: typeof message === "string" && message !== "" ? message : UNEXPECTED_ERROR };
  if (typeof type === "string") shown.type = type;
  return shown;
}
