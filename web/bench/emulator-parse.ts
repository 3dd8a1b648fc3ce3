// How fast the tab's emulator takes output in, against how fast a bare terminal hands the same
// bytes over: the page must read at least as fast as the terminal can be read, or it is the
// bottleneck. The bare rate is `cat` of the same file under `script`, which gives it a real PTY.
// Each output is taken in by several roads, from every fast path on to none, so each fast path's
// figure stands beside the road without it.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { CommandMark } from "../state/terminal/command-marks";
import { holdRows, newHeldRows } from "../state/transcript/output-message";
import { TerminalScreen, type ScreenOptions } from "../state/terminal/terminal-screen";
import { mixedLine, plainLine, seqLine, sgrListingLine } from "./output-samples";

const TOTAL_BYTES = 32 * 1024 * 1024;
const CHUNK_BYTES = 64 * 1024;
const MIB = 1024 * 1024;
/** Timed runs per road; the machine is shared, so the best is shown. */
const RUNS = 2;

/** The roads output may take, by what each leaves out. */
export const ROADS = {
  /** Long plain runs skip the emulator. */
  skipping: {},
  /** The emulator parses everything. */
  parsing: { skipsPlainRuns: false },
  /** As without the emulator's internals: the above, and each chunk parsed on a timer turn. */
  noInternals: { internals: null },
} satisfies Record<string, ScreenOptions>;

export type Road = keyof typeof ROADS;

export interface ParseRateResult {
  name: string;
  /** MiB/s by road. */
  emulatorMiBPerSecond: Record<Road, number>;
  barePtyMiBPerSecond: number;
}

function sample(line: (index: number) => string): string {
  const parts: string[] = [];
  let size = 0;
  for (let index = 0; size < TOTAL_BYTES; index++) {
    const text = line(index) + "\r\n";
    parts.push(text);
    size += text.length;
  }
  return parts.join("");
}

/**
 * Parses the text in chunks while the transcript captures it, as a running command's output is,
 * and holds the captured rows as the transcript does.
 */
async function emulatorRate(text: string, options: ScreenOptions): Promise<number> {
  const screen = new TerminalScreen(
    {
      reply: () => {},
      mark: (_mark: CommandMark) => {},
      workingDirectory: () => {},
      fullScreen: () => {},
    },
    options,
  );
  screen.startCapture();
  const started = performance.now();
  let lines = 0;
  const held = newHeldRows();
  for (let offset = 0; offset < text.length; offset += CHUNK_BYTES) {
    await new Promise<void>((resolve) => screen.write(text.slice(offset, offset + CHUNK_BYTES), resolve));
    const final = screen.takeFinalLines();
    lines += final.length;
    if (final.length > 0) holdRows(held, final);
  }
  const seconds = (performance.now() - started) / 1000;
  screen.dispose();
  if (lines === 0) throw new Error("the capture took no lines");
  return text.length / MIB / seconds;
}

function barePtyRate(text: string): Promise<number> {
  const folder = mkdtempSync(join(tmpdir(), "pimlet-bench-"));
  const file = join(folder, "sample.txt");
  writeFileSync(file, text);
  return new Promise((resolve, reject) => {
    const started = performance.now();
    let bytes = 0;
    const child = spawn("script", ["-qfec", `stty raw -echo; cat ${file}`, "/dev/null"], { stdio: ["ignore", "pipe", "ignore"] });
    child.stdout.on("data", (chunk: Buffer) => (bytes += chunk.length));
    child.on("error", reject);
    child.on("close", () => {
      const seconds = (performance.now() - started) / 1000;
      rmSync(folder, { recursive: true, force: true });
      resolve(bytes / MIB / seconds);
    });
  });
}

async function bestRate(text: string, options: ScreenOptions): Promise<number> {
  let best = 0;
  for (let run = 0; run < RUNS; run++) best = Math.max(best, await emulatorRate(text, options));
  return best;
}

export async function runParseRate(): Promise<ParseRateResult[]> {
  const results: ParseRateResult[] = [];
  for (const [name, line] of [
    ["seq", seqLine],
    ["plain log lines", plainLine],
    ["colour-heavy listing", sgrListingLine],
    ["mixed build log", mixedLine],
  ] as const) {
    const text = sample(line);
    const emulatorMiBPerSecond = {} as Record<Road, number>;
    for (const road of Object.keys(ROADS) as Road[]) emulatorMiBPerSecond[road] = await bestRate(text, ROADS[road]);
    results.push({ name, emulatorMiBPerSecond, barePtyMiBPerSecond: await barePtyRate(text) });
  }
  return results;
}

