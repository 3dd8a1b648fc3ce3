// Throughput of the renderer alone, on the batches the output pipeline hands it:
// four 8 KiB chunks, what its 50 ms gathering collects at the pump's 16 ms cycle.
import { renderAnsi, stripAnsi } from "../state/transcript/ansi-renderer";
import { CHUNK_BYTES, chunksOf, plainLine, sgrListingLine, spinnerFrame } from "./output-samples";

const TOTAL_BYTES = 16 * 1024 * 1024;
const CHUNKS_PER_BATCH = 4;
const MIB = 1024 * 1024;
const RUNS = 5;

export interface RendererThroughputResult {
  name: string;
  batchKiB: number;
  renderMiBPerSecond: number;
  stripMiBPerSecond: number;
}

function batchesOf(line: (index: number) => string): string[] {
  const chunks = [...chunksOf(line, TOTAL_BYTES)];
  const batches: string[] = [];
  for (let at = 0; at < chunks.length; at += CHUNKS_PER_BATCH) {
    batches.push(chunks.slice(at, at + CHUNKS_PER_BATCH).join(""));
  }
  return batches;
}

/**
 * Seconds to transform every batch. Reading the last character of each result makes the engine
 * join a string built by concatenation, a cost the transcript pays when it first reads the
 * markup; the characters are summed and returned so that the reads cannot be optimised away.
 */
function timeOnce(batches: readonly string[], transform: (text: string) => string): { seconds: number; checksum: number } {
  const started = performance.now();
  let checksum = 0;
  for (const batch of batches) {
    const result = transform(batch);
    checksum += result.charCodeAt(result.length - 1) || 0;
  }
  return { seconds: (performance.now() - started) / 1000, checksum };
}

/** Best rate of the timed runs, after one run that warms up. */
function bestMiBPerSecond(batches: readonly string[], transform: (text: string) => string): number {
  timeOnce(batches, transform);
  let bestSeconds = Infinity;
  for (let run = 0; run < RUNS; run++) bestSeconds = Math.min(bestSeconds, timeOnce(batches, transform).seconds);
  return TOTAL_BYTES / MIB / bestSeconds;
}

export function runRendererThroughput(): RendererThroughputResult[] {
  const samples: Array<[string, (index: number) => string]> = [
    ["plain text", plainLine],
    ["SGR-heavy listing", sgrListingLine],
    ["cursor-up spinner", spinnerFrame],
  ];
  return samples.map(([name, line]) => {
    const batches = batchesOf(line);
    return {
      name,
      batchKiB: (CHUNK_BYTES * CHUNKS_PER_BATCH) / 1024,
      renderMiBPerSecond: bestMiBPerSecond(batches, renderAnsi),
      stripMiBPerSecond: bestMiBPerSecond(batches, stripAnsi),
    };
  });
}
