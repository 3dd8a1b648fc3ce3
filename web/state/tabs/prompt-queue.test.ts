import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { closeMainWindow, openMainWindow, type TabManagerFixture } from "./tab-manager.fixture";
import type { TabManager } from "./tab-manager";
import type { Tab } from "./tab-records";
import { messageText } from "./tab-records";
import type { TabSession } from "./tab-session";
import { attachTerminalsTo } from "../attachments/attachments";
import { clearQueue, drainQueue, enqueuePrompt, removeFromQueue, reorderQueue, sendQueuedPrompt, updateQueuedPrompt } from "./prompt-queue";

let fixture: TabManagerFixture;
let manager: TabManager;
let tab: Tab;
let session: TabSession;

beforeEach(async () => {
  ({ fixture, manager, tab, session } = await openMainWindow());
});

afterEach(() => closeMainWindow(fixture));

function queued(): string[] {
  return tab.queue.map((prompt) => prompt.text);
}

function queue(...texts: string[]): string[] {
  for (const text of texts) enqueuePrompt(session, text);
  return tab.queue.map((prompt) => prompt.id);
}

describe("enqueuePrompt", () => {
  it("queues a prompt of an idle tab unchanged, with its time, and sends nothing", () => {
    vi.setSystemTime(1_700_000_000_000);
    enqueuePrompt(session, "  refactor  ");
    expect(tab.queue).toEqual([{ id: expect.any(String), text: "  refactor  ", createdAt: 1_700_000_000_000 }]);
    expect(fixture.bridge.callsOf("write_terminal")).toEqual([]);
  });

  // "done" and "error" also end an agent's turn while its shell lives; only a gone shell refuses.
  it.each(["done", "error"] as const)("drops the prompt of a tab whose shell exited in state %s", (state) => {
    tab.state = state;
    tab.terminalExited = true;
    const version = manager.getTabVersion(tab.id);
    enqueuePrompt(session, "x");
    expect(tab.queue).toEqual([]);
    expect(manager.getTabVersion(tab.id)).toBe(version);
  });
});

describe("editing the queue", () => {
  it("reorders A, B, C by the list C, A into C, A, B", () => {
    const [a, , c] = queue("A", "B", "C");
    reorderQueue(session, [c!, a!]);
    expect(queued()).toEqual(["C", "A", "B"]);
  });

  it("skips unknown and repeated ids when reordering", () => {
    const [a, b] = queue("A", "B");
    reorderQueue(session, ["nope", b!, b!, a!]);
    expect(queued()).toEqual(["B", "A"]);
  });

  it("updates, removes and clears entries, announcing each as a content change", () => {
    const [a, b] = queue("A", "B");
    const version = manager.getTabVersion(tab.id);
    updateQueuedPrompt(session, a!, "A2");
    removeFromQueue(session, b!);
    expect(queued()).toEqual(["A2"]);
    clearQueue(session);
    expect(queued()).toEqual([]);
    expect(manager.getTabVersion(tab.id)).toBe(version + 3);
  });

  it("ignores unknown prompts when updating, and a closed tab everywhere", async () => {
    queue("A");
    const version = manager.getTabVersion(tab.id);
    updateQueuedPrompt(session, "nope", "x");
    expect(manager.getTabVersion(tab.id)).toBe(version);
    const gone = (await manager.createTab("gone"))!;
    const closed = manager.session(gone.id)!;
    enqueuePrompt(closed, "left behind");
    const [left] = gone.queue;
    await manager.closeTab(gone.id);
    const listener = vi.fn();
    manager.subscribe(listener);
    for (const operation of [
      () => enqueuePrompt(closed, "x"),
      () => updateQueuedPrompt(closed, left!.id, "x"),
      () => removeFromQueue(closed, left!.id),
      () => reorderQueue(closed, []),
      () => clearQueue(closed),
      () => drainQueue(closed),
      () => sendQueuedPrompt(closed, left!.id),
    ]) {
      operation();
    }
    await vi.advanceTimersByTimeAsync(0);
    expect(gone.queue).toEqual([left]);
    expect(left!.text).toBe("left behind");
    expect(queued()).toEqual(["A"]);
    expect(listener).not.toHaveBeenCalled();
    expect(fixture.bridge.callsOf("write_terminal")).toEqual([]);
    expect(manager.getTabVersion(gone.id)).toBe(0);
  });
});

describe("drainQueue", () => {
  it("sends the first entry only and removes it before the write answers", async () => {
    queue("first", "second");
    drainQueue(session);
    expect(queued()).toEqual(["second"]);
    expect(tab.state).toBe("working");
    await vi.advanceTimersByTimeAsync(0);
    expect(fixture.bridge.callsOf("write_terminal").map((args) => args.data)).toEqual(["first\n"]);
  });

  // Guards a queued prompt lost when its send was refused (its attachments would run in a shell).
  it("puts a refused prompt back at its place, held, and sends it on the user's word", async () => {
    const source = (await manager.createTab("readme"))!;
    attachTerminalsTo(session, [source]);
    queue("explain this", "then this");
    drainQueue(session);
    await vi.advanceTimersByTimeAsync(0);
    expect(tab.queue).toMatchObject([{ text: "explain this", held: "Not sent" }, { text: "then this" }]);
    drainQueue(session);
    expect(queued()).toEqual(["explain this", "then this"]);

    tab.attachments.splice(0);
    sendQueuedPrompt(session, tab.queue[0]!.id);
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
    drainQueue(session);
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
    drainQueue(session);
    await vi.advanceTimersByTimeAsync(0);
    expect(queued()).toEqual(sends ? [] : ["next"]);
    expect(fixture.bridge.callsOf("write_terminal").length).toBe(sends ? 1 : 0);
  });

  it("does nothing with an empty queue", () => {
    const version = manager.getTabVersion(tab.id);
    drainQueue(session);
    expect(manager.getTabVersion(tab.id)).toBe(version);
  });
});
