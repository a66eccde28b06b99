import { app } from "../../bridge/app";
import { httpFetch, type HttpInit, type HttpResponse } from "../../bridge/http";
import { readCredential } from "../store/settingsStore";

export const VERSION_HEADER = "x-orvik-version";
export const CREDENTIAL_HEADER = "AuthCookies";

/**
 * The one way the page calls the service: the caller's request plus the stored credential
 * as `AuthCookies` when there is one. No time-out and no retry; a transport failure rejects,
 * and the response comes back whatever its status.
 */
export async function authorisedRequest(url: string, init: HttpInit = {}): Promise<HttpResponse> {
  const headers: Record<string, string> =
    init.headers instanceof Headers ? Object.fromEntries(init.headers.entries()) : { ...init.headers };
  const credential = await readCredential();
  if (credential !== "") headers[CREDENTIAL_HEADER] = credential;
  return httpFetch(url, { ...init, headers });
}

/** Headers that name the app's version, for the calls that carry it. */
export async function versionHeaders(): Promise<Record<string, string>> {
  return { [VERSION_HEADER]: await app.version() };
}
