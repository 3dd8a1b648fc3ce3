import { useMemo, useState } from "react";
import { parseUnifiedDiff, type DiffLine } from "../../state/worktrees/unified-diff";

/** Lines shown before a long diff is folded; the rest come on request. */
export const DIFF_FOLD_LINES = 400;

function number(value: number | null): string {
  return value === null ? "" : String(value);
}

function DiffRow({ line }: { line: DiffLine }) {
  const sign = line.kind === "added" ? "+" : line.kind === "removed" ? "−" : " ";
  return (
    <div className={`diff-line diff-${line.kind}`}>
      <span className="diff-number">{number(line.oldNumber)}</span>
      <span className="diff-number">{number(line.newNumber)}</span>
      <span className="diff-sign" aria-hidden="true">
        {line.kind === "context" || line.kind === "added" || line.kind === "removed" ? sign : ""}
      </span>
      <span className="diff-text">{line.text}</span>
    </div>
  );
}

/** A unified diff with line numbers and added and removed lines in their colours. */
export function DiffView({ text, truncated }: { text: string; truncated: boolean }) {
  const lines = useMemo(() => parseUnifiedDiff(text), [text]);
  const [unfolded, setUnfolded] = useState(false);
  const shown = unfolded ? lines : lines.slice(0, DIFF_FOLD_LINES);
  return (
    <div className="diff-view" role="region" aria-label="Diff" tabIndex={0}>
      {shown.map((line, index) => (
        <DiffRow key={index} line={line} />
      ))}
      {shown.length < lines.length && (
        <button type="button" className="sb-sheet-btn diff-unfold" onClick={() => setUnfolded(true)}>
          Show {lines.length - shown.length} more lines
        </button>
      )}
      {truncated && <div className="diff-cut">The diff is longer than Pimlet reads; the rest is not shown.</div>}
      {lines.length === 0 && <div className="diff-cut">No differences.</div>}
    </div>
  );
}
