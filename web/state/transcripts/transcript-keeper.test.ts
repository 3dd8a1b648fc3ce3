import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../../platform/fake-bridge";
import { VirtualClock } from "../agent/agent-replay.fixture";
import type { Tab, TabMessage } from "../tabs/tab-records";
import { forgetAllTranscripts } from "./keep-transcripts-preference";
import { readKeptTranscript } from "./kept-transcript-read";
import { memoryTranscriptFiles, type MemoryTranscriptFiles } from "./transcript-files.fixture";
import { LONGEST_WAIT_MS, QUIET_MS, restoredDividerText, TranscriptKeeper } from "./transcript-keeper";

function tabWith(id: string, texts: string[], clock: VirtualClock): Tab {
  const messages: TabMessage[] = texts.map((text) => ({ id: crypto.randomUUID(), kind: "command", text, timestamp: clock.now(), isComplete: true }));
  return { id, messages } as unknown as Tab;
}

function keptTexts(files: MemoryTranscriptFiles, tabId: string): string[] | null {
  const text = files.kept.get(tabId);
  return text === undefined ? null : readKeptTranscript(text)!.messages.map((message) => message.text);
}

describe("TranscriptKeeper", () => {
  let clock: VirtualClock;
  let files: MemoryTranscriptFiles;
  let tabs: Tab[];
  let keeper: TranscriptKeeper;
  let keep: boolean;

  beforeEach(async () => {
    installFakeBridge();
    clock = new VirtualClock();
    files = memoryTranscriptFiles();
    tabs = [];
    keep = true;
    keeper = new TranscriptKeeper({ files, tabs: () => tabs, scheduler: clock, keep: async () => keep });
    await keeper.start();
  });

  afterEach(() => keeper.dispose());

  const change = (tab: Tab, text: string) => {
    tab.messages.push({ id: crypto.randomUUID(), kind: "command", text, timestamp: clock.now(), isComplete: true });
    keeper.noteChange(tab.id);
  };

  it("keeps a tab a quiet second after its last change, and a tab that never goes quiet every few seconds", async () => {
    const quiet = tabWith("aa", [], clock);
    const busy = tabWith("bb", [], clock);
    tabs.push(quiet, busy);
    const start = clock.now();
    change(quiet, "ls");
    for (let at = start; at < start + LONGEST_WAIT_MS + QUIET_MS; at += 100) {
      await clock.advanceTo(at);
      change(busy, "line " + at);
      if (at === start + 500) change(quiet, "pwd");
      if (at === start + 1400) expect(files.kept.has("aa")).toBe(false);
    }
    expect(keptTexts(files, "aa")).toEqual(["ls", "pwd"]);
    // Changed every tenth of a second, and still kept once its longest wait was up (the timer
    // runs before that moment's change).
    expect(files.requests.filter((request) => request === "save bb")).toHaveLength(1);
    expect(keptTexts(files, "bb")!.at(-1)).toBe("line " + (start + LONGEST_WAIT_MS - 100));
  });

  it("writes every changed tab at a flush, and nothing for a tab of notices alone", async () => {
    const worked = tabWith("aa", ["make"], clock);
    const fresh = { id: "bb", messages: [{ id: "n", kind: "system", text: "Session started", timestamp: 1, isComplete: true }] } as unknown as Tab;
    tabs.push(worked, fresh);
    keeper.noteChange("aa");
    keeper.noteChange("bb");
    await keeper.flush();
    expect(keptTexts(files, "aa")).toEqual(["make"]);
    expect(files.kept.has("bb")).toBe(false);
    // Nothing is left to write once the quiet second would have come.
    files.requests.length = 0;
    await clock.advanceTo(clock.now() + 10 * QUIET_MS);
    expect(files.requests).toEqual([]);
  });

  it("removes a closed tab's file after the write of it under way, and writes nothing more of it", async () => {
    const tab = tabWith("aa", ["one"], clock);
    tabs.push(tab);
    let finishSave = () => {};
    const save = files.save;
    files.save = (tabId, text) => new Promise((resolve) => (finishSave = () => void save(tabId, text).then(resolve)));
    keeper.noteChange("aa");
    const flushed = keeper.flush();
    await vi.waitFor(() => expect(files.requests).toEqual([]));
    change(tab, "two");
    tabs.length = 0;
    const forgotten = keeper.forget("aa");
    finishSave();
    await Promise.all([flushed, forgotten]);
    await clock.advanceTo(clock.now() + LONGEST_WAIT_MS);
    expect(files.requests).toEqual(["save aa", "remove aa"]);
    expect(files.kept.has("aa")).toBe(false);
  });

  it("writes nothing while turned off and deletes nothing for it; on again, it keeps every tab", async () => {
    files.kept.set("aa", "kept before");
    keeper.setKeep(false);
    const tab = tabWith("aa", [], clock);
    tabs.push(tab);
    change(tab, "secret");
    await keeper.flush();
    await clock.advanceTo(clock.now() + LONGEST_WAIT_MS);
    expect(files.requests).toEqual([]);
    expect(files.kept.get("aa")).toBe("kept before");
    expect(await keeper.load("aa")).toBeNull();

    keeper.setKeep(true);
    await clock.advanceTo(clock.now() + QUIET_MS);
    expect(keptTexts(files, "aa")).toEqual(["secret"]);
  });

  it("forgets every kept transcript, and keeps only what came after", async () => {
    const tab = tabWith("aa", ["before"], clock);
    tabs.push(tab);
    keeper.noteChange("aa");
    await keeper.flush();
    files.kept.set("cc", "another tab's");
    await clock.advanceTo(clock.now() + 10);
    await forgetAllTranscripts(files, clock.now());
    await vi.waitFor(() => expect(files.requests.filter((request) => request === "removeAll")).toHaveLength(2));
    expect(files.kept.size).toBe(0);
    await clock.advanceTo(clock.now() + 10);
    change(tab, "after");
    await keeper.flush();
    expect(keptTexts(files, "aa")).toEqual(["after"]);
  });

  it("logs a failed write, as every store's save, and keeps the other tabs", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    tabs.push(tabWith("aa", ["one"], clock), tabWith("bb", ["two"], clock));
    files.failure = "failed to write: No space left on device (os error 28)";
    keeper.noteChange("aa");
    await keeper.flush();
    files.failure = null;
    keeper.noteChange("bb");
    await keeper.flush();
    expect(warn).toHaveBeenCalledWith("Persistence save failed", expect.objectContaining({ message: expect.stringContaining("No space left") }));
    expect(files.kept.has("aa")).toBe(false);
    expect(keptTexts(files, "bb")).toEqual(["two"]);
    warn.mockRestore();
  });

  it("shows a kept transcript above a divider that says when it was kept", async () => {
    const kept = tabWith("aa", ["npm test"], clock);
    tabs.push(kept);
    keeper.noteChange("aa");
    await keeper.flush();
    const restored = tabWith("aa", ["Restored at ~"], clock);
    restored.messages[0]!.kind = "system";
    keeper.showKept(restored, await keeper.load("aa"));
    expect(restored.messages.map((message) => message.text)).toEqual(["npm test", restoredDividerText(clock.now()), "Restored at ~"]);
    expect(restored.messages[1]!.restoredAt).toBe(clock.now());
    expect(restoredDividerText(Date.UTC(2025, 2, 12, 14, 3))).toMatch(/^Restored · .*2025/);
  });
});
