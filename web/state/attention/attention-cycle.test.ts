import { describe, expect, it } from "vitest";
import { nextTabNeedingAttention, type WindowTabs } from "./attention-cycle";

// A window written compactly: tab ids in order, "!" after those that need attention.
function win(source: "main" | "overflow", tabs: string, activeTabId: string | null, focused = false): WindowTabs {
  return {
    source,
    tabs: tabs.split(" ").map((entry) => ({ id: entry.replace("!", ""), attention: entry.endsWith("!") })),
    activeTabId,
    focused,
  };
}

describe("next tab needing attention", () => {
  it.each([
    ["the next one after the active tab", [win("main", "a b! c!", "a", true)], "main:b"],
    ["wrapping past the end", [win("main", "a! b c", "b", true)], "main:a"],
    ["on into the overflow window", [win("main", "a b", "a", true), win("overflow", "g h!", "g")], "overflow:h"],
    ["round from the overflow window to the main one", [win("main", "a! b", "b"), win("overflow", "g h", "h", true)], "main:a"],
    ["from the main window's tab when no window is focused", [win("main", "a b c!", "b"), win("overflow", "g!", "g")], "main:c"],
    ["from the focused overflow window's active tab", [win("main", "a! b!", "a"), win("overflow", "g! h", "g", true)], "main:a"],
    ["nowhere when only the active tab needs attention", [win("main", "a! b", "a", true)], null],
    ["nowhere when no tab needs attention", [win("main", "a b", "a", true), win("overflow", "g", "g")], null],
    ["the first one when no tab is active", [win("main", "a b!", null, true)], "main:b"],
    ["nowhere without tabs", [win("main", "", null, true)], null],
  ])("finds %s", (_what, windows, expected) => {
    const windowsWithoutEmpty = windows.map((window) => ({ ...window, tabs: window.tabs.filter((entry) => entry.id !== "") }));
    const next = nextTabNeedingAttention(windowsWithoutEmpty);
    expect(next === null ? null : `${next.window}:${next.tabId}`).toBe(expected);
  });
});
