import { readdir, readFile } from "node:fs/promises";
import path from "node:path";
import { expect, it } from "vitest";
import { DIST } from "./support/staticServer";

it("builds one page, one script, one style sheet and the logo", async () => {
  const files = (await readdir(DIST, { recursive: true, withFileTypes: true }))
    .filter((entry) => entry.isFile())
    .map((entry) => path.relative(DIST, path.join(entry.parentPath, entry.name)))
    .sort();
  expect(files).toEqual(["assets/app.css", "assets/app.js", "index.html", "logo.svg"]);

  const html = await readFile(path.join(DIST, "index.html"), "utf8");
  expect(html).toMatch(/<html lang="en">/);
  expect(html).toMatch(/<title>Orvik AI<\/title>/);
  expect(html).toMatch(/<div id="root"><\/div>/);
  // One external script and nothing inline: the page's policy allows no inline script.
  const scripts = [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)];
  expect(scripts.map(([, attributes, body]) => [/src="([^"]+)"/.exec(attributes!)?.[1], body])).toEqual([
    ["/assets/app.js", ""],
  ]);

  const logo = await readFile(path.join(DIST, "logo.svg"), "utf8");
  expect(logo).toMatch(/<svg[^>]*viewBox="0 0 1000 1000"/);
});
