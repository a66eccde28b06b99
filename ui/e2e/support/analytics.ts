import type { Page } from "playwright-core";
import { bridgeCalls } from "./browser";

/** Analytics sends the page started (they fail in browser tests), as [kind path, body]. */
export async function analyticsSends(page: Page): Promise<[string, Record<string, unknown>][]> {
  const fetches = await bridgeCalls(page, "http.fetch");
  return fetches
    .map((args) => [new URL(String(args.url)).pathname, args.body] as const)
    .filter(([path]) => path.startsWith("/log/"))
    .map(([path, body]) => [path, JSON.parse(String(body)) as Record<string, unknown>]);
}

export async function errorReportNames(page: Page): Promise<string[]> {
  return (await analyticsSends(page)).filter(([path]) => path === "/log/error").map(([, body]) => String(body.name));
}
