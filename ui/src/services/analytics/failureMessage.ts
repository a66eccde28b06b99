/** The message of an error report: an error's own message, anything else as text. */
export function failureMessage(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  try {
    return String(failure);
  } catch {
    // Objects without a usable toString (Object.create(null)) still need a text.
    return Object.prototype.toString.call(failure);
  }
}
