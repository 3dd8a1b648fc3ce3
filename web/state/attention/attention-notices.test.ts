import { beforeEach, describe, expect, it, vi } from "vitest";
import type { TabNotice } from "../../platform/commands";
import { AttentionNotices, noticeBody, type AttentionView } from "./attention-notices";
import type { Tab, TabState } from "../tabs/tab-records";

function tab(id: string, fields: Partial<Tab> = {}): Tab {
  return { id, name: "Tab " + id, state: "idle", exitCode: null, attentionSeq: 0, ...fields } as Tab;
}

class RecordingSink {
  shown: TabNotice[] = [];
  withdrawn: string[] = [];
  show = (notice: TabNotice) => {
    this.shown.push(notice);
    return Promise.resolve();
  };
  withdraw = (tabId: string) => {
    this.withdrawn.push(tabId);
    return Promise.resolve();
  };
}

let sink: RecordingSink;
let notices: AttentionNotices;
let a: Tab;
let b: Tab;
let view: AttentionView;

beforeEach(() => {
  sink = new RecordingSink();
  notices = new AttentionNotices("main", sink);
  a = tab("a");
  b = tab("b");
  // The user is in this window, looking at tab a; b is in the background.
  view = { tabs: [a, b], activeTabId: "a", focused: true };
  notices.update(view);
});

function moveTo(target: Tab, state: TabState): void {
  target.state = state;
  notices.update(view);
}

describe("attention notices", () => {
  it.each([
    ["waiting", "Waiting for input"],
    ["waitingForPermission", "Needs permission"],
    ["error", "Error"],
    ["done", "Completed"],
  ] as const)("a background tab entering %s gets one notice with its name and the line %j", (state, body) => {
    moveTo(b, state);
    expect(sink.shown).toEqual([{ window: "main", tab: "b", title: "Tab b", body }]);
  });

  it.each(["working", "thinking", "toolRunning", "idle"] as const)("entering %s notifies nobody", (state) => {
    moveTo(b, "waiting");
    moveTo(b, state);
    expect(sink.shown).toHaveLength(1);
  });

  it("uses the line the tab asks with, and the exit code of an error", () => {
    b.attentionText = "  Do you want to proceed?  ";
    moveTo(b, "waitingForPermission");
    const c = tab("c", { exitCode: 2 });
    view.tabs = [a, b, c];
    notices.update(view);
    moveTo(c, "error");
    expect(sink.shown.map((notice) => notice.body)).toEqual(["Do you want to proceed?", "Error (exit 2)"]);
  });

  // Guards against a notification flood from output crafted to signal again and again.
  it("gives one notice for a flood of signals until the tab changes state or is seen", () => {
    moveTo(b, "waiting");
    for (let signal = 1; signal <= 50; signal++) {
      b.attentionSeq = signal;
      notices.update(view);
    }
    expect(sink.shown).toHaveLength(1);

    moveTo(b, "working");
    moveTo(b, "waiting");
    expect(sink.shown).toHaveLength(2);

    view.activeTabId = "b";
    notices.update(view);
    view.activeTabId = "a";
    notices.update(view);
    b.attentionSeq = 51;
    notices.update(view);
    expect(sink.shown).toHaveLength(3);
  });

  it("notifies for a program's signal while the tab's state needs no attention", () => {
    b.attentionSeq = 1;
    b.attentionText = "Build finished";
    notices.update(view);
    expect(sink.shown).toEqual([{ window: "main", tab: "b", title: "Tab b", body: "Build finished" }]);
    b.attentionText = null;
    expect(noticeBody(b)).toBe("Wants your attention");
  });

  it("never notifies about the selected tab of the focused window", () => {
    moveTo(a, "waitingForPermission");
    a.attentionSeq = 3;
    notices.update(view);
    expect(sink.shown).toEqual([]);
  });

  it("notifies about the selected tab when its window is not focused", () => {
    view.focused = false;
    notices.update(view);
    moveTo(a, "done");
    expect(sink.shown.map((notice) => notice.tab)).toEqual(["a"]);
  });

  it("withdraws a notice once its tab is seen, and when its tab closes", () => {
    const c = tab("c");
    view.tabs = [a, b, c];
    notices.update(view);
    moveTo(b, "waiting");
    moveTo(c, "done");
    view.activeTabId = "b";
    notices.update(view);
    expect(sink.withdrawn).toEqual(["b"]);
    // Seen once is enough: no second withdrawal on the next change.
    notices.update(view);
    expect(sink.withdrawn).toEqual(["b"]);

    view.tabs = [a, b];
    notices.update(view);
    expect(sink.withdrawn).toEqual(["b", "c"]);
  });

  it("takes the notice away when the window comes to the front on the tab that asked", () => {
    view.focused = false;
    view.activeTabId = "b";
    notices.update(view);
    moveTo(b, "waiting");
    expect(sink.shown).toHaveLength(1);
    view.focused = true;
    notices.update(view);
    expect(sink.withdrawn).toEqual(["b"]);
  });

  it("does not notify about a tab that is already waiting when it is first seen", () => {
    view.tabs = [a, b, tab("d", { state: "waiting", attentionSeq: 4 })];
    notices.update(view);
    expect(sink.shown).toEqual([]);
  });

  it("warns and carries on when the desktop cannot show notices", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const refusing = new AttentionNotices("overflow", {
      show: () => Promise.reject(new Error("desktop notifications need a session bus, and there is none")),
      withdraw: () => Promise.resolve(),
    });
    refusing.update(view);
    b.state = "waiting";
    refusing.update(view);
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith("Desktop notification failed", expect.any(Error)));
    warn.mockRestore();
  });
});
