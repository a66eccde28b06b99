import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { expect, it } from "vitest";

// Test code is left out: src/test serves every folder's tests and needs the code it fakes.
function productionSources(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return name === "test" ? [] : productionSources(path);
    return /\.tsx?$/.test(name) && !/\.(test|testkit)\.tsx?$/.test(name) ? [path] : [];
  });
}

/** Folder (relative to src) to the folders its files import from. */
function folderImports(root: string): Map<string, Set<string>> {
  const edges = new Map<string, Set<string>>();
  for (const file of productionSources(root)) {
    const from = relative(root, dirname(file)) || ".";
    for (const [, spec] of readFileSync(file, "utf8").matchAll(/\bfrom\s+"(\.[^"]*)"/g)) {
      const target = resolve(dirname(file), spec!);
      const to = relative(root, statSync(target, { throwIfNoEntry: false })?.isDirectory() ? target : dirname(target)) || ".";
      if (to !== from) edges.set(from, (edges.get(from) ?? new Set()).add(to));
    }
  }
  return edges;
}

it("has no two folders of the page importing from each other", () => {
  const edges = folderImports(__dirname);
  expect(edges.get("views/panel")).toContain("views/answer");
  const both = [...edges].flatMap(([from, tos]) =>
    [...tos].filter((to) => from < to && edges.get(to)?.has(from)).map((to) => `${from} <-> ${to}`),
  );
  expect(both).toEqual([]);
});
