import { describe, expect, it } from "vitest";
import { tabStepFor } from "./tab-cycling-keys";

type Modifiers = { ctrlKey?: boolean; shiftKey?: boolean; altKey?: boolean; metaKey?: boolean };
const key = (key: string, modifiers: Modifiers = {}, code = key) => ({
  key,
  code,
  ctrlKey: false,
  shiftKey: false,
  altKey: false,
  metaKey: false,
  ...modifiers,
});

describe("the keys that move between tabs", () => {
  it.each([
    ["Ctrl+Tab", key("Tab", { ctrlKey: true }), 1],
    ["Ctrl+Shift+Tab", key("Tab", { ctrlKey: true, shiftKey: true }), -1],
    ["Ctrl+Shift+Tab as X sends it", key("Unidentified", { ctrlKey: true, shiftKey: true }, "Tab"), -1],
    ["Ctrl+PageDown", key("PageDown", { ctrlKey: true }), 1],
    ["Ctrl+PageUp", key("PageUp", { ctrlKey: true }), -1],
    ["Tab", key("Tab"), null],
    ["PageDown", key("PageDown"), null],
    ["Ctrl+Shift+PageDown", key("PageDown", { ctrlKey: true, shiftKey: true }), null],
    ["Ctrl+Alt+Tab", key("Tab", { ctrlKey: true, altKey: true }), null],
    ["Ctrl+T", key("t", { ctrlKey: true }, "KeyT"), null],
  ])("%s moves %s", (_name, event, step) => {
    expect(tabStepFor(event)).toBe(step);
  });
});
