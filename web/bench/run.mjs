// Runs the front-end benchmarks and prints their figures. The TypeScript modules
// are loaded through Vite's module runner, so no separate build is needed.
// Needs node --expose-gc for the heap figures.
// Usage: node --expose-gc bench/run.mjs [throughput|heap|parse]  (no argument runs all)
import { fileURLToPath } from "node:url";
import { runnerImport } from "vite";

const here = (path) => fileURLToPath(new URL(path, import.meta.url));
// The emulator ships CommonJS for node and a module for bundlers; the runner takes the module.
const load = async (path) =>
  (
    await runnerImport(here(path), {
      configFile: false,
      logLevel: "error",
      resolve: { alias: { "@xterm/xterm": here("../node_modules/@xterm/xterm/lib/xterm.mjs") } },
    })
  ).module;

async function printThroughput() {
  const { runThroughput } = await load("./output-throughput.ts");
  console.log("Output pipeline throughput (20 MiB in 8 KiB chunks, through a tab: its emulator and its transcript)");
  console.table(
    (await runThroughput()).map((result) => ({
      input: result.name,
      "best MiB/s": result.bestMiBPerSecond.toFixed(1),
      "median MiB/s": result.medianMiBPerSecond.toFixed(1),
      "output messages": result.messages,
    })),
  );
}

async function printHeap() {
  const { runHeap } = await load("./output-heap.ts");
  console.log("Heap growth of one tab streaming 200 MiB (after GC)");
  console.table(
    (await runHeap()).map((result) => ({
      stream: result.name,
      "final MiB": result.finalGrowthMiB.toFixed(1),
      "peak MiB": result.peakGrowthMiB.toFixed(1),
      "messages kept": result.messages,
      "output messages made": result.outputMessagesCreated,
    })),
  );
}

async function printParseRate() {
  const { runParseRate } = await load("./emulator-parse.ts");
  console.log("Emulator parse rate with the transcript capturing and committing (32 MiB in 64 KiB chunks, best of 2) against cat through a bare PTY");
  console.log("  skipping: all fast paths; parsing: no plain run skipped; no internals: nor any chunk parsed within the write");
  console.table(
    (await runParseRate()).map(({ name, emulatorMiBPerSecond: rate, barePtyMiBPerSecond: pty }) => ({
      output: name,
      "skipping MiB/s": rate.skipping.toFixed(1),
      "parsing MiB/s": rate.parsing.toFixed(1),
      "no internals MiB/s": rate.noInternals.toFixed(1),
      "skip gain": (rate.skipping / rate.parsing).toFixed(2),
      "parse-at-once gain": (rate.parsing / rate.noInternals).toFixed(2),
      "bare PTY MiB/s": pty.toFixed(1),
      "skipping / PTY": (rate.skipping / pty).toFixed(2),
    })),
  );
}

const only = process.argv[2];
if (only === undefined || only === "throughput") {
  await printThroughput();
}
if (only === undefined || only === "heap") await printHeap();
if (only === undefined || only === "parse") await printParseRate();
