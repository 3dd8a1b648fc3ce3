import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { closeMainWindow, openMainWindow, type TabManagerFixture } from "./tab-manager.fixture";
import type { TabManager } from "./tab-manager";
import type { Tab } from "./tab-records";
import { messageText } from "./tab-records";

let fixture: TabManagerFixture;
let manager: TabManager;
let tab: Tab;

beforeEach(async () => {
  ({ fixture, manager, tab } = await openMainWindow());
});

afterEach(() => closeMainWindow(fixture));

function queued(): string[] {
  return tab.queue.map((prompt) => prompt.text);
}

function queue(...texts: string[]): string[] {
  for (const text of texts) manager.enqueuePrompt(tab.id, text);
  return tab.queue.map((prompt) => prompt.id);
}

describe("enqueuePrompt", () => {
  it("queues a prompt of an idle tab unchanged, with its time, and sends nothing", () => {
    vi.setSystemTime(1_700_000_000_000);
    manager.enqueuePrompt(tab.id, "  refactor  ");
    expect(tab.queue).toEqual([{ id: expect.any(String), text: "  refactor  ", createdAt: 1_700_000_000_000 }]);
    expect(fixture.bridge.callsOf("write_terminal")).toEqual([]);
  });

  // "done" and "error" also end an agent's turn while its shell lives; only a gone shell refuses.
  it.each(["done", "error"] as const)("drops the prompt of a tab whose shell exited in state %s", (state) => {
    tab.state = state;
    tab.terminalExited = true;
    const version = manager.getTabVersion(tab.id);
    manager.enqueuePrompt(tab.id, "x");
    expect(tab.queue).toEqual([]);
    expect(manager.getTabVersion(tab.id)).toBe(version);
  });
});

describe("editing the queue", () => {
  it("reorders A, B, C by the list C, A into C, A, B", () => {
    const [a, , c] = queue("A", "B", "C");
    manager.reorderQueue(tab.id, [c!, a!]);
    expect(queued()).toEqual(["C", "A", "B"]);
  });

  it("skips unknown and repeated ids when reordering", () => {
    const [a, b] = queue("A", "B");
    manager.reorderQueue(tab.id, ["nope", b!, b!, a!]);
    expect(queued()).toEqual(["B", "A"]);
  });

  it("updates, removes and clears entries, announcing each as a content change", () => {
    const [a, b] = queue("A", "B");
    const version = manager.getTabVersion(tab.id);
    manager.updateQueuedPrompt(tab.id, a!, "A2");
    manager.removeFromQueue(tab.id, b!);
    expect(queued()).toEqual(["A2"]);
    manager.clearQueue(tab.id);
    expect(queued()).toEqual([]);
    expect(manager.getTabVersion(tab.id)).toBe(version + 3);
  });

  it("ignores unknown prompts when updating and unknown tabs everywhere", () => {
    queue("A");
    const version = manager.getTabVersion(tab.id);
    manager.updateQueuedPrompt(tab.id, "nope", "x");
    expect(manager.getTabVersion(tab.id)).toBe(version);
    for (const operation of [
      () => manager.enqueuePrompt("nope", "x"),
      () => manager.removeFromQueue("nope", "x"),
      () => manager.reorderQueue("nope", []),
      () => manager.clearQueue("nope"),
      () => manager.drainQueue("nope"),
    ]) {
      operation();
    }
    expect(queued()).toEqual(["A"]);
    expect(manager.getTabVersion("nope")).toBe(0);
  });
});

describe("drainQueue", () => {
  it("sends the first entry only and removes it before the write answers", async () => {
    queue("first", "second");
    manager.drainQueue(tab.id);
    expect(queued()).toEqual(["second"]);
    expect(tab.state).toBe("working");
    await vi.advanceTimersByTimeAsync(0);
    expect(fixture.bridge.callsOf("write_terminal").map((args) => args.data)).toEqual(["first\n"]);
  });

  // Guards a queued prompt lost when its send was refused (its attachments would run in a shell).
  it("puts a refused prompt back at its place, held, and sends it on the user's word", async () => {
    const source = (await manager.createTab("readme"))!;
    manager.attachTerminalsTo(tab.id, [source.id]);
    queue("explain this", "then this");
    manager.drainQueue(tab.id);
    await vi.advanceTimersByTimeAsync(0);
    expect(tab.queue).toMatchObject([{ text: "explain this", held: "Not sent" }, { text: "then this" }]);
    manager.drainQueue(tab.id);
    expect(queued()).toEqual(["explain this", "then this"]);

    tab.attachments.splice(0);
    manager.sendQueuedPrompt(tab.id, tab.queue[0]!.id);
    await vi.advanceTimersByTimeAsync(0);
    expect(queued()).toEqual(["then this"]);
    expect(fixture.bridge.callsOf("write_terminal").map((args) => args.data)).toEqual(["explain this\n"]);
  });

  it("keeps a prompt whose write failed out of the queue, with a warning", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    fixture.bridge.answer("write_terminal", () => {
      throw new Error("Input/output error (os error 5)");
    });
    queue("lost");
    manager.drainQueue(tab.id);
    await vi.advanceTimersByTimeAsync(0);
    expect(queued()).toEqual([]);
    expect(messageText(tab.messages.at(-1)!)).toBe("lost");
    expect(warn).toHaveBeenCalledWith("Queued prompt send failed", expect.any(Error));
  });

  // Guards against a queued prompt typed into a question or into an agent still at work.
  it.each([
    ["idle", true],
    ["waiting", true],
    ["done", true],
    ["waitingForPermission", false],
    ["working", false],
    ["thinking", false],
    ["toolRunning", false],
    ["error", false],
  ] as const)("in state %s sends a queued prompt: %s", async (state, sends) => {
    queue("next");
    tab.state = state;
    manager.drainQueue(tab.id);
    await vi.advanceTimersByTimeAsync(0);
    expect(queued()).toEqual(sends ? [] : ["next"]);
    expect(fixture.bridge.callsOf("write_terminal").length).toBe(sends ? 1 : 0);
  });

  it("does nothing with an empty queue", () => {
    const version = manager.getTabVersion(tab.id);
    manager.drainQueue(tab.id);
    expect(manager.getTabVersion(tab.id)).toBe(version);
  });
});
