/// <reference types="node" />
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { openScreenSession, type ScreenSession } from "../transcript/screen-session.fixture";
import { messageText } from "../tabs/tab-records";

// Sessions recorded from real bash, zsh and fish with themed prompts and our integration: replayed
// through the emulator, each typed line must come out once as a command, each command's output
// once, and nothing of the prompts.
const FOLDER = join(import.meta.dirname, "fixtures", "shell-sessions");
const recordings = readdirSync(FOLDER)
  .filter((name) => name.endsWith(".bin"))
  .map((name) => {
    const info = JSON.parse(readFileSync(join(FOLDER, name.replace(/\.bin$/, ".json")), "utf8")) as {
      cols: number;
      rows: number;
      typed: string[];
      statuses: number[];
    };
    return { name, bytes: readFileSync(join(FOLDER, name)), ...info };
  });

let session: ScreenSession | undefined;
afterEach(() => {
  session?.dispose();
  session = undefined;
});

/** What the shell prints for each typed line of the recordings. */
const EXPECTED_OUTPUT: Record<string, string> = { "echo pim''let": "pimlet" };

describe.each([1, 7, 4096])("recorded shell sessions fed in chunks of %s bytes", (chunkSize) => {
  it.each(recordings.map((recording) => [recording.name, recording] as const))(
    "%s gives each command and each output once, with its status",
    async (_name, recording) => {
      const replay = await openScreenSession({ columns: recording.cols, rows: recording.rows });
      session = replay;
      const decoder = new TextDecoder();
      for (let offset = 0; offset < recording.bytes.length; offset += chunkSize) {
        const chunk = recording.bytes.subarray(offset, offset + chunkSize);
        await replay.feed(decoder.decode(chunk, { stream: true }), chunk.length);
      }
      const exchanged = replay.tab.messages
        .filter((message) => message.kind !== "system")
        .map((message) => [message.kind, messageText(message), message.exitStatus]);
      const expected = recording.typed.flatMap((typed, index) => {
        const status = recording.statuses[index]!;
        const output = EXPECTED_OUTPUT[typed];
        const entries: unknown[][] = [["command", typed, undefined]];
        if (output !== undefined || status !== 0) {
          entries.push(["output", output ?? "", status === 0 ? undefined : status]);
        }
        return entries;
      });
      expect(exchanged).toEqual(expected);
      expect(replay.tab.cwd).toBe("/tmp");
      expect(replay.tab.state).toBe("idle");
      expect(replay.acked).toBe(recording.bytes.length);
    },
    // A byte at a time is thousands of parses; the machine running the tests may be busy.
    60_000,
  );
});
