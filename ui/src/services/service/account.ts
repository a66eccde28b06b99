import { authorisedRequest } from "./authorisedRequest";
import { serviceAddress, ServicePath } from "./serviceAddress";

/** The account record exactly as the service answers it (never null). */
export type Account = Record<string, unknown> | unknown[] | string | number | boolean;

export const ACCOUNT_FAILURE = "Failed to fetch user data";

/**
 * Why an account fetch failed. `rejected`: the service refused the credential (401, 403,
 * or a 2xx answering null). `unavailable`: the service could not be asked or gave no usable
 * answer (transport failure, time-out, 5xx, other statuses, a body that is not JSON).
 */
export class AccountFetchError extends Error {
  readonly kind: "rejected" | "unavailable";
  constructor(kind: "rejected" | "unavailable", cause?: unknown) {
    super(ACCOUNT_FAILURE, cause === undefined ? undefined : { cause });
    this.name = "AccountFetchError";
    this.kind = kind;
  }
}

function isRejection(status: number): boolean {
  return status === 401 || status === 403;
}

/** GET /api/me. Fails with "Failed to fetch user data" as an AccountFetchError. */
export async function fetchAccount(signal?: AbortSignal): Promise<Account> {
  let response;
  try {
    response = await authorisedRequest(await serviceAddress(ServicePath.me), { signal });
  } catch (error) {
    throw new AccountFetchError("unavailable", error);
  }
  if (!response.ok) {
    await response.body.cancel().catch(() => undefined);
    throw new AccountFetchError(isRejection(response.status) ? "rejected" : "unavailable");
  }
  let record: unknown;
  try {
    record = await response.json();
  } catch (error) {
    // A captive portal answers 200 with a page of its own: not a verdict on the credential.
    throw new AccountFetchError("unavailable", error);
  }
  if (record === null) throw new AccountFetchError("rejected");
  return record as Account;
}
