import { describe, expect, it } from "vitest";
import { parseUnifiedDiff } from "./unified-diff";

describe("parseUnifiedDiff", () => {
  it("numbers context, added and removed lines from each hunk's start and keeps headers apart", () => {
    const diff = [
      "diff --git a/README b/README",
      "--- a/README",
      "+++ b/README",
      "@@ -4,3 +4,4 @@ intro",
      " four",
      "-five",
      "+FIVE",
      "+5b",
      " six",
      "\\ No newline at end of file",
      "diff --git a/logo.png b/logo.png",
      "Binary files a/logo.png and b/logo.png differ",
      "",
    ].join("\n");
    expect(parseUnifiedDiff(diff).map((line) => [line.kind, line.text, line.oldNumber, line.newNumber])).toEqual([
      ["file", "diff --git a/README b/README", null, null],
      ["file", "--- a/README", null, null],
      ["file", "+++ b/README", null, null],
      ["hunk", "@@ -4,3 +4,4 @@ intro", null, null],
      ["context", "four", 4, 4],
      ["removed", "five", 5, null],
      ["added", "FIVE", null, 5],
      ["added", "5b", null, 6],
      ["context", "six", 6, 7],
      ["note", "\\ No newline at end of file", null, null],
      ["file", "diff --git a/logo.png b/logo.png", null, null],
      ["note", "Binary files a/logo.png and b/logo.png differ", null, null],
    ]);
  });

  it("reads a new file's single-line hunk and an empty diff", () => {
    expect(parseUnifiedDiff("@@ -0,0 +1 @@\n+only\n")).toEqual([
      { kind: "hunk", text: "@@ -0,0 +1 @@", oldNumber: null, newNumber: null },
      { kind: "added", text: "only", oldNumber: null, newNumber: 1 },
    ]);
    expect(parseUnifiedDiff("")).toEqual([]);
  });
});
