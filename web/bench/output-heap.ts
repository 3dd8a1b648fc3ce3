// Memory of one tab that streams 200 MB of output: the per-message and
// per-transcript caps must keep the heap bounded however long the stream runs.
import { handleOutput } from "../state/transcript/output-pipeline";
import { startPipeline } from "./pipeline-harness";
import { chunksOf, plainLine, sgrListingLine } from "./output-samples";

const TOTAL_BYTES = 200 * 1024 * 1024;
const MIB = 1024 * 1024;
const SAMPLE_EVERY_CHUNKS = 1024;

export interface HeapResult {
  name: string;
  /** Virtual milliseconds between two 8 KiB chunks. */
  chunkIntervalMs: number;
  finalGrowthMiB: number;
  peakGrowthMiB: number;
  messages: number;
  outputMessagesCreated: number;
}

function collectGarbage(): void {
  const gc = (globalThis as { gc?: () => void }).gc;
  if (!gc) throw new Error("run node with --expose-gc");
  gc();
  gc();
}

function heapUsed(): number {
  collectGarbage();
  return process.memoryUsage().heapUsed;
}

async function stream(
  name: string,
  line: (index: number) => string,
  chunkIntervalMs: number,
): Promise<HeapResult> {
  const harness = await startPipeline();
  const { scheduler, tab, session } = harness;
  const baseline = heapUsed();
  let peak = 0;
  let chunkCount = 0;
  const seen = new Set<string>();
  for (const chunk of chunksOf(line, TOTAL_BYTES)) {
    handleOutput(session, chunk);
    scheduler.advanceBy(chunkIntervalMs);
    const last = tab.messages[tab.messages.length - 1];
    if (last && last.kind === "output") seen.add(last.id);
    if (++chunkCount % SAMPLE_EVERY_CHUNKS === 0) peak = Math.max(peak, heapUsed() - baseline);
  }
  scheduler.advanceBy(3000);
  const final = heapUsed() - baseline;
  peak = Math.max(peak, final);
  const result = {
    name,
    chunkIntervalMs,
    finalGrowthMiB: final / MIB,
    peakGrowthMiB: peak / MIB,
    messages: tab.messages.length,
    outputMessagesCreated: seen.size,
  };
  harness.dispose();
  return result;
}

export async function runHeap(): Promise<HeapResult[]> {
  return [
    // As fast as the pump delivers one read per cycle: few, large messages.
    await stream("plain, 8 KiB per 16 ms", plainLine, 16),
    // Slow enough that the transcript passes 500 messages, each still over its size cap.
    await stream("plain, 8 KiB per 100 ms", plainLine, 100),
    await stream("SGR-heavy, 8 KiB per 100 ms", sgrListingLine, 100),
  ];
}
