// The processes of one command line as one entry: `man bash` is a man, a second man and a pager
// in one process group, which the user ran as one command and stops as one.
import type { DetectedProcess } from "../../platform/commands";

/** A command line's listed processes, shown under the command the user ran. */
export interface ProcessGroup extends DetectedProcess {
  /** Every listed process of the group, the one it is shown as first. */
  pids: number[];
}

function groupKey(process: DetectedProcess): string {
  // Group 0 holds the kernel's own threads, never a command line.
  return process.source_tab_id + " " + (process.pgid > 0 ? process.pgid : "pid " + process.pid);
}

/**
 * One entry per process group and terminal, in the order of their first process: shown as the
 * group's leader (the first process of the command line) when it is listed, else as its oldest
 * process; its ports are all its processes' ports and its uptime the oldest one's.
 */
export function groupProcesses(processes: readonly DetectedProcess[]): ProcessGroup[] {
  const groups = new Map<string, DetectedProcess[]>();
  for (const process of processes) {
    const key = groupKey(process);
    const members = groups.get(key);
    if (members) members.push(process);
    else groups.set(key, [process]);
  }
  return [...groups.values()].map((members) => {
    const shown =
      members.find((member) => member.pid === member.pgid) ??
      members.reduce((oldest, member) => (member.uptime_secs > oldest.uptime_secs ? member : oldest));
    const ports: number[] = [];
    for (const member of [shown, ...members]) {
      for (const port of member.ports) if (!ports.includes(port)) ports.push(port);
    }
    return {
      ...shown,
      ports,
      uptime_secs: Math.max(...members.map((member) => member.uptime_secs)),
      pids: [shown.pid, ...members.filter((member) => member !== shown).map((member) => member.pid)],
    };
  });
}
