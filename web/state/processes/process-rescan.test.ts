import { describe, expect, it, vi } from "vitest";
import { rescanWhenProgramsEnd, type TabListSource } from "./process-rescan";
import type { Tab } from "../tabs/tab-records";

/** Tabs whose `program` the test sets, and a manager-like source that tells of every change. */
function tabSource(ids: string[]) {
  const listeners = new Set<() => void>();
  let tabs = ids.map((id) => ({ id, program: null as string | null }) as Tab);
  const source: TabListSource = {
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    getTabListSnapshot: () => tabs,
  };
  const changed = () => listeners.forEach((listener) => listener());
  return {
    source,
    run(id: string, program: string | null) {
      tabs.find((tab) => tab.id === id)!.program = program;
      changed();
    },
    close(id: string) {
      tabs = tabs.filter((tab) => tab.id !== id);
      changed();
    },
    touch: changed,
  };
}

describe("rescanWhenProgramsEnd", () => {
  it.each<[string, (tabs: ReturnType<typeof tabSource>) => void, number]>([
    ["a program starting", (tabs) => tabs.run("a", "man"), 0],
    ["output streaming into a tab", (tabs) => (tabs.run("a", "man"), tabs.touch(), tabs.touch()), 0],
    ["the program ending: man quit with q", (tabs) => (tabs.run("a", "man"), tabs.run("a", null)), 1],
    ["the program in front giving way to the next of a pipeline", (tabs) => (tabs.run("a", "make"), tabs.run("a", "less")), 1],
    ["a tab closing with a program running", (tabs) => (tabs.run("b", "top"), tabs.close("b")), 1],
    ["a tab without a program closing", (tabs) => tabs.close("b"), 0],
  ])("%s scans %i time(s)", (_name, happen, expected) => {
    const tabs = tabSource(["a", "b"]);
    const rescan = vi.fn();
    rescanWhenProgramsEnd(tabs.source, rescan);
    happen(tabs);
    expect(rescan).toHaveBeenCalledTimes(expected);
  });

  it("stops when unsubscribed", () => {
    const tabs = tabSource(["a"]);
    const rescan = vi.fn();
    const stop = rescanWhenProgramsEnd(tabs.source, rescan);
    tabs.run("a", "sleep");
    stop();
    tabs.run("a", null);
    expect(rescan).not.toHaveBeenCalled();
  });
});
