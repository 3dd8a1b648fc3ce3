// A benchmark's figures as a table: a header row, then one row per figure, the first column
// left-aligned and the others right-aligned.

/** "met" when a figure reaches its goal, "MISSED" when it does not. */
export const verdict = (met) => (met ? "met" : "MISSED");

export function printTable(title, header, rows) {
  const widths = header.map((_, i) => Math.max(...[header, ...rows].map((row) => String(row[i] ?? "").length)));
  console.log(`\n${title}`);
  for (const row of [header, ...rows]) {
    console.log("  " + row.map((cell, i) => (i === 0 ? String(cell ?? "").padEnd(widths[i]) : String(cell ?? "").padStart(widths[i]))).join("  "));
  }
}
