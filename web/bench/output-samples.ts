// Terminal output as the native side delivers it: text decoded from 8 KiB reads.

export const CHUNK_BYTES = 8 * 1024;
const ESC = "\x1b";

/** Plain log lines, each distinct. */
export function plainLine(index: number): string {
  return `${String(index).padStart(8, "0")} INFO  request handled in ${index % 997}ms path=/api/items/${index % 5003} status=200\r\n`;
}

/** What `seq` prints: a number a line. */
export function seqLine(index: number): string {
  return `${index + 1}\r\n`;
}

const PERMISSION_COLORS = ["1;34", "33", "31", "32", "33", "31", "32", "33", "31", "32"];

/** One line of a coloured `ls -la` style listing: every field and permission letter coloured. */
export function sgrListingLine(index: number): string {
  const permissions = "drwxr-xr-x"
    .split("")
    .map((letter, at) => `${ESC}[${PERMISSION_COLORS[at]}m${letter}`)
    .join("");
  const size = `${ESC}[1;32m${(index * 37) % 99999}${ESC}[0m`;
  const owner = `${ESC}[1;33mann${ESC}[0m ${ESC}[33mstaff${ESC}[0m`;
  const date = `${ESC}[34mDec 14 04:${String(index % 60).padStart(2, "0")}${ESC}[0m`;
  const name = `${ESC}[1;38;5;${index % 256}mfile-${index}.ts${ESC}[0m`;
  return `${permissions}${ESC}[0m  ${String(index % 9)} ${owner} ${size} ${date} ${name}\r\n`;
}

/**
 * A build's log: plain lines, coloured verdicts, and now and then a line the plain runs do not
 * take (a tab, a character beyond ASCII, a progress line redrawn over itself by a CR).
 */
export function mixedLine(index: number): string {
  switch (index % 8) {
    case 0:
    case 3:
      return `${ESC}[32mPASS${ESC}[0m src/module-${index % 211}/case-${index}.test.ts ${ESC}[2m(${index % 97} ms)${ESC}[22m\r\n`;
    case 5:
      return `  ${ESC}[1;31m✗${ESC}[0m expected ${index % 13} to equal ${index % 17}\r\n`;
    case 6:
      return `  ${index % 50}%\r  ${(index % 50) + 50}%\tcompiling chunk-${index}.js\r\n`;
    default:
      return `[${String(index).padStart(6, "0")}] compiled src/module-${index % 211}/file-${index}.ts in ${index % 89} ms\r\n`;
  }
}

const SPINNER_FRAMES = "⠋⠙⠹⠸⠼⠴⠦⠧⠇⠏";

/** One redraw of a two-line progress display that moves the cursor up over its previous frame. */
export function spinnerFrame(index: number): string {
  const done = index % 300;
  const bar = "=".repeat(Math.floor(done / 10)) + ">" + " ".repeat(30 - Math.floor(done / 10));
  return (
    `${ESC}[2A${ESC}[2K${SPINNER_FRAMES[index % SPINNER_FRAMES.length]} Compiling crate-${index % 41} v0.${index % 9}.0\n` +
    `${ESC}[2K[${bar}] ${done}/300\n`
  );
}

/**
 * Cuts `totalBytes` of UTF-8 output made of `line(0), line(1), ...` into 8 KiB
 * reads, decoded as a streaming UTF-8 decoder does (a character split by a read
 * waits for the next one).
 */
export function* chunksOf(line: (index: number) => string, totalBytes: number): Generator<string> {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder("utf-8");
  let pending = new Uint8Array(0);
  let produced = 0;
  let index = 0;
  while (produced < totalBytes) {
    const parts: Uint8Array[] = [pending];
    let size = pending.length;
    while (size < CHUNK_BYTES) {
      const bytes = encoder.encode(line(index++));
      parts.push(bytes);
      size += bytes.length;
    }
    const joined = new Uint8Array(size);
    let offset = 0;
    for (const part of parts) {
      joined.set(part, offset);
      offset += part.length;
    }
    const take = Math.min(CHUNK_BYTES, totalBytes - produced);
    pending = joined.slice(take);
    produced += take;
    yield decoder.decode(joined.subarray(0, take), { stream: produced < totalBytes });
  }
}
