import { describe, expect, it } from "vitest";
import { pageShortcutFor } from "./page-shortcuts";
import { windowRoleFrom } from "./window-role";

describe("windowRoleFrom", () => {
  it.each([
    ["", "main"],
    ["?window=main", "main"],
    ["?window=bogus", "main"],
    ["?window=overflow", "overflow"],
    ["?window=settings", "settings"],
    ["?window=new-command&cmd=git%20log", "new-command"],
    ["?window=edit-command&id=abc", "edit-command"],
    ["?window=new-folder", "new-folder"],
  ])("reads %j as the %s window", (search, role) => {
    expect(windowRoleFrom(search)).toBe(role);
  });
});

describe("pageShortcutFor", () => {
  const press = (key: string, modifiers: Partial<Record<"ctrlKey" | "metaKey" | "shiftKey" | "altKey", boolean>> = {}) =>
    pageShortcutFor({ key, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...modifiers });

  it.each([
    ["P", { ctrlKey: true, shiftKey: true }, "toggle-palette"],
    ["p", { metaKey: true, shiftKey: true }, "toggle-palette"],
    ["f", { ctrlKey: true }, "toggle-search"],
    ["f", { metaKey: true }, "toggle-search"],
    ["p", { ctrlKey: true }, null],
    ["f", {}, null],
    ["F", { ctrlKey: true, shiftKey: true }, null],
    ["f", { ctrlKey: true, altKey: true }, null],
  ] as const)("maps %s with %o to %s", (key, modifiers, expected) => {
    expect(press(key, modifiers)).toBe(expected);
  });
});
