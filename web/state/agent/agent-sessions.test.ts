// Replays every recorded agent session through the real emulator, rule packs and tab manager,
// and checks the tab's state at each checkpoint, the transcript it leaves, and how soon a screen
// update shows as a state. Prints per agent the share of checkpoints right and the latency.
import { Terminal } from "@xterm/xterm";
import { afterAll, describe, expect, it } from "vitest";
import { loadSessions, startReplay, type AgentSession, type Replay } from "./agent-replay.fixture";
import { prompt } from "../transcript/screen-session.fixture";

interface Tally {
  right: number;
  total: number;
}

const tallies = new Map<string, Tally>();
const latencies: number[] = [];
const processing: number[] = [];

function tally(agent: string): Tally {
  let entry = tallies.get(agent);
  if (!entry) {
    entry = { right: 0, total: 0 };
    tallies.set(agent, entry);
  }
  return entry;
}

function median(values: readonly number[]): number {
  if (values.length === 0) return Number.NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle]! : (sorted[middle - 1]! + sorted[middle]!) / 2;
}

interface Miss {
  at: number;
  expected: string;
  shown: string;
}

async function play(session: AgentSession, replay: Replay): Promise<Miss[]> {
  const misses: Miss[] = [];
  const outputTimes: number[] = [];
  const parseTimes: number[] = [];
  for (const event of session.events) {
    const time = replay.start + event.at;
    await replay.clock.advanceTo(time);
    if ("output" in event) {
      outputTimes.push(time);
      const began = performance.now();
      await replay.feed(event.output);
      const took = performance.now() - began;
      processing.push(took);
      parseTimes.push(took);
      continue;
    }
    const { tab } = replay;
    const right = tab.state === event.expect && (event.toolName === undefined || tab.toolName === event.toolName);
    const counts = tally(session.agent);
    counts.total += 1;
    if (right) counts.right += 1;
    else {
      const expected = event.expect + (event.toolName ? `(${event.toolName})` : "");
      misses.push({ at: event.at, expected, shown: tab.state + (tab.toolName ? `(${tab.toolName})` : "") });
    }
  }
  // Latency: from an output to the first state change it brought, before the next output: the
  // wait on the session clock (reads on a timer, the gap between reads) plus the real time the
  // emulator and the rules took over that output.
  for (let index = 0; index < outputTimes.length; index++) {
    const from = outputTimes[index]!;
    const until = outputTimes[index + 1] ?? Number.POSITIVE_INFINITY;
    const change = replay.changes.find((entry) => entry.at >= from && entry.at < until);
    if (change) latencies.push(change.at - from + parseTimes[index]!);
  }
  return misses;
}

/** The lines a terminal with unlimited history holds after the session: each real line, once. */
async function referenceLines(session: AgentSession): Promise<string[]> {
  const terminal = new Terminal({ cols: session.columns, rows: session.rows, scrollback: 1_000_000, allowProposedApi: true });
  const output = session.events.flatMap((event) => ("output" in event ? [event.output] : [])).join("");
  await new Promise<void>((resolve) => terminal.write(output, resolve));
  const buffer = terminal.buffer.normal;
  const lines: string[] = [];
  for (let index = 0; index < buffer.length; index++) lines.push(buffer.getLine(index)?.translateToString(true) ?? "");
  terminal.dispose();
  return lines;
}

function countLines(lines: readonly string[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const line of lines) {
    const key = line.trim();
    if (key !== "") counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  return counts;
}

describe("replayed agent sessions", () => {
  afterAll(() => {
    const rows = [...tallies].map(([agent, { right, total }]) => {
      const share = ((100 * right) / total).toFixed(1);
      return `  ${agent.padEnd(8)} ${String(right).padStart(3)}/${String(total).padEnd(3)} checkpoints right (${share} %)`;
    });
    const all = [...tallies.values()].reduce((sum, entry) => ({ right: sum.right + entry.right, total: sum.total + entry.total }), {
      right: 0,
      total: 0,
    });
    console.log(
      [
        "Agent sessions (goal: at least 95 % of checkpoints right within 1 s):",
        ...rows,
        `  all      ${all.right}/${all.total} (${((100 * all.right) / all.total).toFixed(1)} %)`,
        `Screen update to new state shown, median of ${latencies.length}: ${median(latencies).toFixed(1)} ms (goal <= 300 ms);` +
          ` parse and read of one update, median: ${median(processing).toFixed(2)} ms`,
      ].join("\n"),
    );
  });

  // Guards against each way a tab shows the wrong state: a missed question, a spinner read as
  // done, a timer that idles a working agent, a pack that sees a stale screen.
  it.each(loadSessions())("$file: every checkpoint shows the state the screen shows", async ({ session }) => {
    const replay = await startReplay(session);
    try {
      const misses = await play(session, replay);
      expect(misses).toEqual([]);
    } finally {
      replay.dispose();
    }
  }, 60_000);

  // Guards against the frames of a redrawn live region piling up in the transcript.
  it.each(loadSessions())("$file: the transcript shows each line once", async ({ session }) => {
    const replay = await startReplay(session);
    try {
      for (const event of session.events) {
        if (!("output" in event)) continue;
        await replay.clock.advanceTo(replay.start + event.at);
        await replay.feed(event.output);
      }
      await replay.feed(prompt(0));
      await replay.clock.advanceTo(replay.clock.now() + 100);
      const shown = replay.tab.messages.filter((message) => message.kind === "output").flatMap((message) => message.text.split("\n"));
      const reference = countLines(await referenceLines(session));
      const repeated = [...countLines(shown)].filter(([line, count]) => count > (reference.get(line) ?? 0)).map(([line]) => line);
      expect(repeated).toEqual([]);
    } finally {
      replay.dispose();
    }
  }, 60_000);
});
