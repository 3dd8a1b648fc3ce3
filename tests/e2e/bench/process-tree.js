// The processes of one program under test (its own process and the WebKit helpers it started),
// read from /proc: their memory (proportional set size) and the processor time they used.
import { readFileSync, readdirSync, readlinkSync } from "node:fs";
import { execFileSync } from "node:child_process";

function processTable() {
  const table = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      let exe = "";
      try {
        exe = readlinkSync(`/proc/${entry}/exe`);
      } catch {
        // another user's process, or gone
      }
      table.push({ pid: Number(entry), parent: Number(fields[1]), name, exe });
    } catch {
      // gone between the listing and the read
    }
  }
  return table;
}

/** The program started from `binary` and the WebKit processes below it. */
export function programProcesses(binary) {
  const table = processTable();
  const members = new Set(table.filter((p) => p.exe === binary).map((p) => p.pid));
  let grew = true;
  while (grew) {
    grew = false;
    for (const p of table) {
      if (!members.has(p.pid) && members.has(p.parent) && /^WebKit/.test(p.name)) {
        members.add(p.pid);
        grew = true;
      }
    }
  }
  return table.filter((p) => members.has(p.pid));
}

/** kB of proportional set size, in all and per process name. */
export function memoryKb(processes) {
  const byName = {};
  let total = 0;
  for (const { pid, name } of processes) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      const pss = Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
      total += pss;
      byName[name] = (byName[name] ?? 0) + pss;
    } catch {
      // gone
    }
  }
  return { total, byName };
}

const TICKS_PER_SECOND = Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim());

/**
 * Processor seconds each process name has used so far: utime and stime, and cutime and cstime,
 * since the tools a process runs and waits for (ps, lsof, git) are part of what it costs.
 */
export function cpuSecondsByName(processes) {
  const byName = {};
  for (const { pid, name } of processes) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      const ticks = Number(fields[11]) + Number(fields[12]) + Number(fields[13]) + Number(fields[14]);
      byName[name] = (byName[name] ?? 0) + ticks / TICKS_PER_SECOND;
    } catch {
      // gone
    }
  }
  return byName;
}

/**
 * Each thread of one process, keyed by its name ("main" added for the process's own thread),
 * with the seconds it has so far run on a processor and waited ready to run for one
 * (/proc/.../schedstat): a thread that waits long shares too few processors, one that does
 * neither was waiting for work.
 */
export function threadSchedule(pid) {
  const threads = {};
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    try {
      const stat = readFileSync(`/proc/${pid}/task/${task}/stat`, "utf8");
      const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      const [running, waiting] = readFileSync(`/proc/${pid}/task/${task}/schedstat`, "utf8").split(" ").map(Number);
      threads[Number(task) === pid ? `${name} (main)` : `${name} ${task}`] = { running: running / 1e9, waiting: waiting / 1e9 };
    } catch {
      // gone
    }
  }
  return threads;
}

const cpuSeconds = (processes) => Object.values(cpuSecondsByName(processes)).reduce((sum, seconds) => sum + seconds, 0);

/** Per cent of one core the processes, and the children they waited for, used over `ms` of wall time. */
export async function cpuPercent(processes, ms) {
  const before = cpuSeconds(processes);
  const start = process.hrtime.bigint();
  await new Promise((r) => setTimeout(r, ms));
  const wall = Number(process.hrtime.bigint() - start) / 1e9;
  return ((cpuSeconds(processes) - before) / wall) * 100;
}
