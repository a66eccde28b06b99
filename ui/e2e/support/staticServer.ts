// Serves the built page from dist/ over loopback with the app's Content-Security-Policy.

import { readFile } from "node:fs/promises";
import http from "node:http";
import type { AddressInfo } from "node:net";
import path from "node:path";

export const DIST = path.resolve(import.meta.dirname, "../../dist");

// The policy the native layer serves the page with; the app origin is "self" here.
export const CONTENT_SECURITY_POLICY =
  "default-src 'self' orvik:; script-src 'self'; style-src 'self' 'unsafe-inline'; " +
  "img-src 'self' data: orvik:; connect-src 'self'";

const TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
};

export interface StaticServer {
  origin: string;
  close(): Promise<void>;
}

export async function serveDist(): Promise<StaticServer> {
  const server = http.createServer(async (request, response) => {
    const pathname = new URL(request.url ?? "/", "http://x").pathname;
    const file = path.resolve(DIST, `.${pathname === "/" ? "/index.html" : decodeURIComponent(pathname)}`);
    if (!file.startsWith(DIST + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        "Content-Type": TYPES[path.extname(file)] ?? "application/octet-stream",
        "Content-Security-Policy": CONTENT_SECURITY_POLICY,
      });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
