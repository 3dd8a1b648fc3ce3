// Moments a shell notes for a benchmark: `date +%s%N` written to a file, read back on the
// epoch clock in milliseconds, the clock the page's performance.timeOrigin is on.
import { readFileSync } from "node:fs";

/** The shell command that writes the moment it runs to `file`. */
export const stampCommand = (file) => `date +%s%N > '${file}'`;

export const readStampMs = (file) => Number(BigInt(readFileSync(file, "utf8").trim()) / 1000n) / 1000;
