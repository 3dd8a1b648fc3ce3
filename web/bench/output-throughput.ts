// Throughput of the output pipeline: chunks go through handleOutput, and the
// virtual clock moves 16 ms per chunk (the native output pump's cycle), so the
// 50 ms batch flushes and the 2 s completions run as they would in the app.
import { handleOutput } from "../state/transcript/output-pipeline";
import { startPipeline } from "./pipeline-harness";
import { chunksOf, plainLine, sgrListingLine, spinnerFrame } from "./output-samples";

const TOTAL_BYTES = 20 * 1024 * 1024;
const PUMP_CYCLE_MS = 16;
const MIB = 1024 * 1024;

/** Timed runs per input, after one warm-up run; the machine is shared, so the best and the median are shown. */
const RUNS = 3;

export interface ThroughputResult {
  name: string;
  bestMiBPerSecond: number;
  medianMiBPerSecond: number;
  messages: number;
}

interface Run {
  seconds: number;
  messages: number;
}

async function measureOnce(chunks: readonly string[]): Promise<Run> {
  const harness = await startPipeline();
  const { scheduler, tab, session } = harness;
  const started = performance.now();
  for (const chunk of chunks) {
    handleOutput(session, chunk);
    scheduler.advanceBy(PUMP_CYCLE_MS);
  }
  scheduler.advanceBy(3000);
  const seconds = (performance.now() - started) / 1000;
  const messages = tab.messages.filter((message) => message.kind === "output").length;
  harness.dispose();
  return { seconds, messages };
}

async function measure(name: string, line: (index: number) => string): Promise<ThroughputResult> {
  const chunks = [...chunksOf(line, TOTAL_BYTES)];
  await measureOnce(chunks);
  const runs: Run[] = [];
  for (let run = 0; run < RUNS; run++) runs.push(await measureOnce(chunks));
  const rates = runs.map((run) => TOTAL_BYTES / MIB / run.seconds).sort((a, b) => a - b);
  return {
    name,
    bestMiBPerSecond: rates[rates.length - 1]!,
    medianMiBPerSecond: rates[Math.floor(rates.length / 2)]!,
    messages: runs[0]!.messages,
  };
}

export async function runThroughput(): Promise<ThroughputResult[]> {
  const samples: Array<[string, (index: number) => string]> = [
    ["plain text", plainLine],
    ["SGR-heavy listing", sgrListingLine],
    ["cursor-up spinner", spinnerFrame],
  ];
  const results: ThroughputResult[] = [];
  for (const [name, line] of samples) results.push(await measure(name, line));
  return results;
}
