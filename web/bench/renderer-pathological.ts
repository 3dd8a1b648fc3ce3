// The renderer's time on hostile or degenerate output at two sizes, four times apart:
// a time that grows about four times with the size is linear, sixteen times quadratic.
import { renderAnsi, stripAnsi } from "../state/transcript/ansi-renderer";

const ESC = "\x1b";
const BEL = "\x07";
const SMALL_CHARACTERS = 256 * 1024;
const LARGE_CHARACTERS = 4 * SMALL_CHARACTERS; // 1 Mi characters
const RUNS = 3;

export interface PathologicalResult {
  name: string;
  smallRenderMs: number;
  largeRenderMs: number;
  smallStripMs: number;
  largeStripMs: number;
}

/** `unit` repeated to about `characters` characters, between `before` and `after`. */
function repeated(before: string, unit: string, after: string, characters: number): string {
  return before + unit.repeat(Math.max(1, Math.floor(characters / unit.length))) + after;
}

const INPUTS: ReadonlyArray<[string, (characters: number) => string]> = [
  ["SGR with a huge parameter list", (n) => repeated(`${ESC}[`, "1;", "mx", n)],
  ["SGR with a huge list of true colours", (n) => repeated(`${ESC}[`, "38;2;1;2;3;", "mx", n)],
  ["SGR with one parameter of a million digits", (n) => repeated(`${ESC}[38;5;`, "9", "mx", n)],
  ["unterminated control sequence", (n) => repeated(`a${ESC}[`, "1;", "", n)],
  ["unterminated operating-system command", (n) => repeated(`a${ESC}]0;`, "title ", "", n)],
  ["many short operating-system commands", (n) => repeated("", `${ESC}]0;t${BEL}a`, "", n)],
  ["operating-system commands holding lone ESCs", (n) => repeated(`${ESC}]0;`, `t${ESC}x`, BEL, n)],
  ["ESC [ repeated", (n) => repeated("", `${ESC}[`, "", n)],
  ["ESC ( repeated", (n) => repeated("", `${ESC}(`, "", n)],
  ["ESC alone repeated", (n) => repeated("", ESC, "", n)],
  ["markup characters only", (n) => repeated("", "<&>", "", n)],
  ["a style change before every character", (n) => repeated("", `${ESC}[31ma${ESC}[1;42m<`, `${ESC}[m`, n)],
];

function bestMs(input: string, transform: (text: string) => string): number {
  let best = Infinity;
  for (let run = 0; run <= RUNS; run++) {
    const started = performance.now();
    const result = transform(input);
    result.charCodeAt(result.length - 1); // joins a string built by concatenation, as a reader would
    // The first run warms up.
    if (run > 0) best = Math.min(best, performance.now() - started);
  }
  return best;
}

export function runPathological(): PathologicalResult[] {
  return INPUTS.map(([name, build]) => {
    const small = build(SMALL_CHARACTERS);
    const large = build(LARGE_CHARACTERS);
    return {
      name,
      smallRenderMs: bestMs(small, renderAnsi),
      largeRenderMs: bestMs(large, renderAnsi),
      smallStripMs: bestMs(small, stripAnsi),
      largeStripMs: bestMs(large, stripAnsi),
    };
  });
}
