import { describe, expect, it } from "vitest";
import type { DetectedProcess } from "../../platform/commands";
import { groupProcesses } from "./process-groups";

function process(pid: number, pgid: number, command: string, fields: Partial<DetectedProcess> = {}): DetectedProcess {
  return { pid, pgid, source_tab_id: "pty-1", command, full_command: command, ports: [], uptime_secs: 10, ...fields };
}

/** "pid command [ports] uptime (pids)" per entry. */
const summary = (processes: DetectedProcess[]) =>
  groupProcesses(processes).map((group) => `${group.pid} ${group.command} [${group.ports}] ${group.uptime_secs} (${group.pids})`);

describe("groupProcesses", () => {
  // `man bash` showed three rows: man, the man it starts, and the pager.
  it.each<[string, DetectedProcess[], string[]]>([
    [
      "man's processes are one entry, shown as man",
      [process(200, 200, "man"), process(201, 200, "man"), process(202, 200, "pager")],
      ["200 man [] 10 (200,201,202)"],
    ],
    [
      "a pipeline whose first process has ended is shown as its oldest",
      [process(301, 300, "grep", { uptime_secs: 4 }), process(302, 300, "less", { uptime_secs: 9 })],
      ["302 less [] 9 (302,301)"],
    ],
    [
      "a server and the watcher its script started share the entry, with all their ports and the oldest uptime",
      [
        process(400, 400, "npm", { uptime_secs: 30 }),
        process(402, 400, "node", { ports: [5173, 24678], uptime_secs: 29 }),
        process(403, 400, "esbuild", { ports: [5173], uptime_secs: 28 }),
      ],
      ["400 npm [5173,24678] 30 (400,402,403)"],
    ],
    [
      "jobs of one shell are entries of their own",
      [process(500, 500, "sleep"), process(510, 510, "python3", { ports: [8000] })],
      ["500 sleep [] 10 (500)", "510 python3 [8000] 10 (510)"],
    ],
    [
      "the same group number under two terminals is two entries",
      [process(600, 600, "vim"), process(600, 600, "vim", { source_tab_id: "pty-2" })],
      ["600 vim [] 10 (600)", "600 vim [] 10 (600)"],
    ],
    ["processes of group 0 stand alone", [process(700, 0, "a"), process(701, 0, "b")], ["700 a [] 10 (700)", "701 b [] 10 (701)"]],
  ])("%s", (_name, processes, expected) => {
    expect(summary(processes)).toEqual(expected);
  });
});
