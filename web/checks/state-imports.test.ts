// The build's project references already stop web/state from importing web/views; a module
// name like "react" resolves from node_modules whatever the references say, so it is checked here.
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";

const WEB = join(import.meta.dirname, "..");
const FORBIDDEN = /^(?:react|react-dom|scheduler)(?:\/.*)?$|(?:^|\/)views(?:\/|$)/;
const IMPORT = /(?:\bimport|\bexport)\s[^;]*?\bfrom\s*["']([^"']+)["']|\bimport\s*\(\s*["']([^"']+)["']\s*\)|\bimport\s*["']([^"']+)["']/g;

function sourceFiles(directory: string): string[] {
  return readdirSync(directory, { withFileTypes: true }).flatMap((entry) => {
    const path = join(directory, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.(?:ts|tsx|mts|js)$/.test(entry.name) ? [path] : [];
  });
}

function forbiddenImports(source: string): string[] {
  return [...source.matchAll(IMPORT)].map((match) => match[1] ?? match[2] ?? match[3] ?? "").filter((name) => FORBIDDEN.test(name));
}

describe("forbiddenImports", () => {
  it.each([
    [`import { useState } from "react";`, ["react"]],
    [`import type { JSX } from 'react/jsx-runtime'`, ["react/jsx-runtime"]],
    [`export { x } from "../views/main/shell";`, ["../views/main/shell"]],
    [`const m = await import("react-dom/client");`, ["react-dom/client"]],
    [`import "react";`, ["react"]],
    [`import { renderAnsi } from "./ansi-renderer";\nimport { invoke } from "../platform/bridge";`, []],
    [`import { reviews } from "./reviews";`, []],
  ])("finds the forbidden imports of %j", (source, found) => {
    expect(forbiddenImports(source)).toEqual(found);
  });
});

describe("web/state and web/platform", () => {
  it("import neither React nor the views", () => {
    const offences = ["state", "platform"].flatMap((folder) =>
      sourceFiles(join(WEB, folder)).flatMap((file) =>
        forbiddenImports(readFileSync(file, "utf8")).map((name) => `${relative(WEB, file)} imports ${name}`),
      ),
    );
    expect(offences).toEqual([]);
  });
});
