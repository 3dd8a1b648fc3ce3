// Keeps the list of development processes under the terminals fresh while a view is watching.
import { killProcess, openUrl, scanProcesses, type DetectedProcess } from "../../platform/commands";
import { groupProcesses, type ProcessGroup } from "./process-groups";

export const POLL_INTERVAL_MS = 3000;
export const RESCAN_AFTER_FORCED_KILL_MS = 300;
export const RESCAN_AFTER_POLITE_KILL_MS = 1000;

/** The plain-HTTP address of a port on this machine, which `openPort` opens. */
export function localAddress(port: number): string {
  return `http://localhost:${port}`;
}

export class ProcessMonitor {
  /** One entry per command line; replaced by a new list whenever it changes. */
  processes: ProcessGroup[] = [];
  timer: ReturnType<typeof setInterval> | null = null;
  /** Stops asked for so far; a scan answer older than the latest stop is stale. */
  private killCount = 0;
  /** Scans started so far, and the latest of them whose answer was taken. */
  private scansStarted = 0;
  private latestTaken = 0;
  private readonly listeners = new Set<() => void>();

  /** The first subscriber starts the polling and the last one to leave stops it. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    if (this.listeners.size === 1 && this.timer === null) this.start();
    return () => {
      this.listeners.delete(listener);
      if (this.listeners.size === 0) this.stop();
    };
  }

  start(): void {
    this.stop();
    void this.scan();
    this.timer = setInterval(() => void this.scan(), POLL_INTERVAL_MS);
  }

  stop(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }

  /**
   * Scans once; a failure keeps the list. Scans may overlap: the answer of the one started last
   * wins, so a scan that began before a process ended cannot bring it back after a later one.
   */
  async scan(): Promise<void> {
    const killsBefore = this.killCount;
    const sequence = ++this.scansStarted;
    let answer: DetectedProcess[];
    try {
      answer = await scanProcesses();
    } catch {
      return;
    }
    // A scan that was under way when a process was stopped would bring it back until the next
    // one; the rescan after the stop tells the truth instead.
    if (this.killCount !== killsBefore || sequence < this.latestTaken) return;
    this.latestTaken = sequence;
    const groups = groupProcesses(answer);
    if (this.processesEqual(groups)) return;
    this.processes = groups;
    this.notify();
  }

  /** Scans at once while a view is watching: a command has just ended, and its processes with it. */
  rescan(): void {
    if (this.listeners.size > 0) void this.scan();
  }

  /**
   * Compares only what the views show to change: pid, command, uptime and the number of ports.
   * Uptime grows, so a non-empty list normally differs at every scan.
   */
  processesEqual(list: readonly ProcessGroup[]): boolean {
    if (list.length !== this.processes.length) return false;
    return list.every((entry, index) => {
      const current = this.processes[index]!;
      return (
        entry.pid === current.pid &&
        entry.command === current.command &&
        entry.uptime_secs === current.uptime_secs &&
        entry.ports.length === current.ports.length
      );
    });
  }

  /**
   * Asks the entry's processes (a command line's, all of them) to stop and drops the entry from
   * the list at once. One that survives shows up again at the extra scan, which comes sooner
   * after a forced kill.
   */
  async kill(pid: number, force = false): Promise<void> {
    this.killCount += 1;
    const pids = this.processes.find((entry) => entry.pid === pid)?.pids ?? [pid];
    for (const member of pids) {
      try {
        await killProcess(member, force);
      } catch {
        // The next scan shows whether the process is gone.
      }
    }
    this.processes = this.processes.filter((entry) => entry.pid !== pid);
    this.notify();
    setTimeout(() => void this.scan(), force ? RESCAN_AFTER_FORCED_KILL_MS : RESCAN_AFTER_POLITE_KILL_MS);
  }

  /** Opens the port on the local machine in the default browser; failures reach the caller. */
  openPort(port: number): Promise<void> {
    return openUrl(localAddress(port));
  }

  notify(): void {
    for (const listener of [...this.listeners]) listener();
  }
}

/** This page's monitor. */
export const processMonitor = new ProcessMonitor();
