// A unified diff read into lines for display: each with its kind and the line numbers it has in
// the old and the new file.

export type DiffLineKind = "file" | "hunk" | "context" | "added" | "removed" | "note";

export interface DiffLine {
  kind: DiffLineKind;
  text: string;
  oldNumber: number | null;
  newNumber: number | null;
}

const HUNK = /^@@ -(\d+)(?:,\d+)? \+(\d+)(?:,\d+)? @@/;

export function parseUnifiedDiff(text: string): DiffLine[] {
  const lines: DiffLine[] = [];
  let oldLine = 0;
  let newLine = 0;
  let inHunk = false;
  const source = text.endsWith("\n") ? text.slice(0, -1) : text;
  if (source === "") return lines;
  for (const raw of source.split("\n")) {
    const hunk = HUNK.exec(raw);
    if (hunk) {
      oldLine = Number(hunk[1]);
      newLine = Number(hunk[2]);
      inHunk = true;
      lines.push({ kind: "hunk", text: raw, oldNumber: null, newNumber: null });
    } else if (raw.startsWith("diff --git ")) {
      inHunk = false;
      lines.push({ kind: "file", text: raw, oldNumber: null, newNumber: null });
    } else if (!inHunk) {
      lines.push({ kind: raw.startsWith("Binary files ") ? "note" : "file", text: raw, oldNumber: null, newNumber: null });
    } else if (raw.startsWith("+")) {
      lines.push({ kind: "added", text: raw.slice(1), oldNumber: null, newNumber: newLine++ });
    } else if (raw.startsWith("-")) {
      lines.push({ kind: "removed", text: raw.slice(1), oldNumber: oldLine++, newNumber: null });
    } else if (raw.startsWith("\\")) {
      lines.push({ kind: "note", text: raw, oldNumber: null, newNumber: null });
    } else {
      lines.push({ kind: "context", text: raw.slice(1), oldNumber: oldLine++, newNumber: newLine++ });
    }
  }
  return lines;
}
