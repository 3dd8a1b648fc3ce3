// A large application log written the same way every run: lines of 60 to 110 characters, a
// third of them with SGR colours (a coloured level, a highlighted field, a reset), and a last
// line no other line holds, so a reader can tell the end has arrived.
import { closeSync, openSync, writeSync } from "node:fs";

const LEVELS = ["INFO", "DEBUG", "INFO", "WARN", "INFO", "ERROR"];
const COLOURS = ["32", "2;37", "36", "1;33", "34", "1;31"];
const PATHS = ["/api/orders", "/api/users/search", "/healthz", "/static/app.js", "/api/orders/refund", "/login"];
const CHUNK_BYTES = 1 << 20;

export const LOG_LAST_LINE = "end of the bench log, 5d1e0c7";

function line(index) {
  const coloured = index % 3 === 0;
  const kind = (coloured ? index / 3 : index) % LEVELS.length;
  const seconds = index % 86400;
  const stamp = `2025-03-14T${String(Math.floor(seconds / 3600)).padStart(2, "0")}:${String(Math.floor(seconds / 60) % 60).padStart(2, "0")}:${String(seconds % 60).padStart(2, "0")}.${String(index % 1000).padStart(3, "0")}Z`;
  const request = (index * 2654435761) % 4294967296;
  const fields = `worker-${index % 16} req=${request.toString(16).padStart(8, "0")} ${PATHS[index % PATHS.length]} status=${kind === 5 ? 500 : 200} took=${(index * 7) % 900}ms`;
  const padding = "x".repeat(index % 30);
  if (!coloured) return `${stamp} ${LEVELS[kind].padEnd(5)} ${fields} ${padding}\n`;
  return `${stamp} \x1b[${COLOURS[kind]}m${LEVELS[kind].padEnd(5)}\x1b[0m ${fields.replace(/req=(\w+)/, "req=\x1b[35m$1\x1b[39m")} ${padding}\n`;
}

/** Writes about `bytes` of log to `file`; answers the lines and bytes written. */
export function writeColouredLog(file, bytes) {
  const fd = openSync(file, "w");
  let written = 0;
  let lines = 0;
  try {
    let chunk = "";
    while (written + chunk.length < bytes) {
      chunk += line(lines++);
      if (chunk.length >= CHUNK_BYTES) {
        written += writeSync(fd, chunk);
        chunk = "";
      }
    }
    chunk += `${LOG_LAST_LINE}\n`;
    written += writeSync(fd, chunk);
    return { lines: lines + 1, bytes: written };
  } finally {
    closeSync(fd);
  }
}
