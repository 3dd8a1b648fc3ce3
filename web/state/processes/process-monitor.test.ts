import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DetectedProcess } from "../../platform/commands";
import { installFakeBridge, type FakeBridge } from "../../platform/fake-bridge";
import { ProcessMonitor } from "./process-monitor";

function process(pid: number, fields: Partial<DetectedProcess> = {}): DetectedProcess {
  return { pid, source_tab_id: "t-1", command: "node", full_command: "node server.js", ports: [3000], uptime_secs: 10, pgid: pid, ...fields };
}

let fake: FakeBridge;
let answer: DetectedProcess[];

beforeEach(() => {
  vi.useFakeTimers();
  fake = installFakeBridge();
  answer = [process(100)];
  fake.answer("scan_processes", () => answer).answer("kill_process", () => null).answer("open_url", () => null);
});
afterEach(() => {
  fake.uninstall();
  vi.useRealTimers();
});

const scans = () => fake.callsOf("scan_processes").length;

describe("ProcessMonitor polling", () => {
  it("scans at once for the first subscriber, then every 3 seconds", async () => {
    const monitor = new ProcessMonitor();
    const stop = monitor.subscribe(() => {});
    await vi.advanceTimersByTimeAsync(0);
    expect(scans()).toBe(1);
    expect(monitor.processes.map((entry) => entry.pid)).toEqual([100]);
    await vi.advanceTimersByTimeAsync(6000);
    expect(scans()).toBe(3);
    stop();
  });

  it("keeps polling while one of two views remains and stops when the second leaves", async () => {
    const monitor = new ProcessMonitor();
    const first = monitor.subscribe(() => {});
    const second = monitor.subscribe(() => {});
    await vi.advanceTimersByTimeAsync(0);
    first();
    await vi.advanceTimersByTimeAsync(3000);
    expect(scans()).toBe(2);
    second();
    await vi.advanceTimersByTimeAsync(9000);
    expect(scans()).toBe(2);
    expect(monitor.timer).toBeNull();
    expect(monitor.processes.map((entry) => entry.pid)).toEqual([100]);
  });

  it("keeps the list when a scan fails", async () => {
    const monitor = new ProcessMonitor();
    monitor.subscribe(() => {});
    await vi.advanceTimersByTimeAsync(0);
    fake.answer("scan_processes", () => {
      throw "ps failed";
    });
    await vi.advanceTimersByTimeAsync(3000);
    expect(monitor.processes.map((entry) => entry.pid)).toEqual([100]);
    monitor.stop();
  });
});

describe("ProcessMonitor.scan", () => {
  it.each<[string, DetectedProcess[], boolean]>([
    ["a different port number with the same count", [process(100, { ports: [8080] })], false],
    ["a different full command line", [process(100, { full_command: "node other.js" })], false],
    ["a grown uptime", [process(100, { uptime_secs: 13 })], true],
    ["another number of ports", [process(100, { ports: [3000, 3001] })], true],
    ["another command", [process(100, { command: "python" })], true],
    ["another pid", [process(101)], true],
    ["one more process", [process(100), process(200)], true],
  ])("with %s replaces the list: %s", async (_name, next, replaced) => {
    const monitor = new ProcessMonitor();
    await monitor.scan();
    const before = monitor.processes;
    const listener = vi.fn();
    monitor.subscribe(listener);
    monitor.stop();
    answer = next;
    await monitor.scan();
    expect(monitor.processes !== before).toBe(replaced);
    expect(listener.mock.calls.length > 0).toBe(replaced);
  });
});

describe("ProcessMonitor.rescan", () => {
  // A command that ended in a terminal stayed listed until the next poll, up to 3 s later.
  it("scans at once while a view is watching, and not at all while none is", async () => {
    const monitor = new ProcessMonitor();
    const stop = monitor.subscribe(() => {});
    await vi.advanceTimersByTimeAsync(0);
    const before = scans();
    answer = [];
    monitor.rescan();
    await vi.advanceTimersByTimeAsync(0);
    expect(scans()).toBe(before + 1);
    expect(monitor.processes).toEqual([]);
    stop();
    monitor.rescan();
    await vi.advanceTimersByTimeAsync(0);
    expect(scans()).toBe(before + 1);
  });

  it("keeps the answer of the scan started last when an earlier one answers after it", async () => {
    const monitor = new ProcessMonitor();
    const pending: ((list: DetectedProcess[]) => void)[] = [];
    fake.answer("scan_processes", () => new Promise<DetectedProcess[]>((resolve) => pending.push(resolve)));
    const earlier = monitor.scan();
    const later = monitor.scan();
    await vi.waitFor(() => expect(pending).toHaveLength(2));
    pending[1]!([]);
    await later;
    pending[0]!([process(100)]);
    await earlier;
    expect(monitor.processes).toEqual([]);
  });
});

describe("ProcessMonitor.kill", () => {
  it.each<[boolean, number]>([
    [false, 1000],
    [true, 300],
  ])("with force %s removes the entry at once and scans again after %i ms", async (force, delay) => {
    const monitor = new ProcessMonitor();
    answer = [process(100), process(200)];
    await monitor.scan();
    const listener = vi.fn();
    monitor.subscribe(listener);
    monitor.stop();
    listener.mockClear();
    const before = scans();
    await monitor.kill(100, force);
    expect(fake.callsOf("kill_process")).toEqual([{ pid: 100, force }]);
    expect(monitor.processes.map((entry) => entry.pid)).toEqual([200]);
    expect(listener).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(delay - 1);
    expect(scans()).toBe(before);
    await vi.advanceTimersByTimeAsync(1);
    expect(scans()).toBe(before + 1);
  });

  it("ignores the answer of a scan that was under way when the process was stopped", async () => {
    const monitor = new ProcessMonitor();
    await monitor.scan();
    let answerScan: (list: DetectedProcess[]) => void = () => {};
    fake.answer("scan_processes", () => new Promise<DetectedProcess[]>((resolve) => (answerScan = resolve)));
    const slowScan = monitor.scan();
    await monitor.kill(100);
    answerScan([process(100)]);
    await slowScan;
    expect(monitor.processes).toEqual([]);

    fake.answer("scan_processes", () => [process(100)]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(monitor.processes.map((entry) => entry.pid)).toEqual([100]);
  });

  it("stops every listed process of a command line, the one it is shown as first", async () => {
    const monitor = new ProcessMonitor();
    answer = [process(200), process(201, { pgid: 200 }), process(202, { pgid: 200 }), process(300)];
    await monitor.scan();
    expect(monitor.processes.map((entry) => entry.pid)).toEqual([200, 300]);
    await monitor.kill(200);
    expect(fake.callsOf("kill_process")).toEqual([200, 201, 202].map((pid) => ({ pid, force: false })));
    expect(monitor.processes.map((entry) => entry.pid)).toEqual([300]);
  });

  it("removes the entry even when the kill fails", async () => {
    const monitor = new ProcessMonitor();
    await monitor.scan();
    fake.answer("kill_process", () => {
      throw "No such file or directory (os error 2)";
    });
    await monitor.kill(100);
    expect(monitor.processes).toEqual([]);
  });
});

describe("ProcessMonitor.openPort", () => {
  it("opens the port on the loopback host over plain HTTP and passes failures on", async () => {
    const monitor = new ProcessMonitor();
    await monitor.openPort(5173);
    expect(fake.callsOf("open_url")).toEqual([{ url: "http://localhost:5173" }]);
    fake.answer("open_url", () => {
      throw "xdg-open not found";
    });
    await expect(monitor.openPort(5173)).rejects.toThrow("xdg-open not found");
  });
});
