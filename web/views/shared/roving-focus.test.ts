import { describe, expect, it } from "vitest";
import { menuKeyTarget, moveBy, reorderStep } from "./roving-focus";

describe("menuKeyTarget", () => {
  it.each<[string, string, number, number, "vertical" | "horizontal", number | null]>([
    ["ArrowDown moves to the next item", "ArrowDown", 0, 3, "vertical", 1],
    ["ArrowDown on the last item wraps to the first", "ArrowDown", 2, 3, "vertical", 0],
    ["ArrowUp on the first item wraps to the last", "ArrowUp", 0, 3, "vertical", 2],
    ["ArrowDown from no item enters at the first", "ArrowDown", -1, 3, "vertical", 0],
    ["ArrowUp from no item enters at the last", "ArrowUp", -1, 3, "vertical", 2],
    ["Home goes to the first", "Home", 2, 3, "vertical", 0],
    ["End goes to the last", "End", 0, 3, "horizontal", 2],
    ["ArrowRight moves along a horizontal strip", "ArrowRight", 1, 3, "horizontal", 2],
    ["ArrowLeft moves back along a horizontal strip", "ArrowLeft", 1, 3, "horizontal", 0],
    ["ArrowRight does not move in a vertical list", "ArrowRight", 1, 3, "vertical", null],
    ["ArrowDown does not move along a horizontal strip", "ArrowDown", 1, 3, "horizontal", null],
    ["other keys do not move", "a", 1, 3, "vertical", null],
    ["an empty list has nowhere to go", "ArrowDown", -1, 0, "vertical", null],
  ])("%s", (_case, key, current, count, orientation, expected) => {
    expect(menuKeyTarget(key, current, count, orientation)).toBe(expected);
  });
});

describe("reorderStep", () => {
  const key = (key: string, mods: Partial<{ altKey: boolean; ctrlKey: boolean; metaKey: boolean }> = {}) => ({
    key,
    altKey: false,
    ctrlKey: false,
    metaKey: false,
    ...mods,
  });
  it.each<[string, ReturnType<typeof key>, -1 | 1 | null]>([
    ["Alt+ArrowUp moves earlier", key("ArrowUp", { altKey: true }), -1],
    ["Alt+ArrowDown moves later", key("ArrowDown", { altKey: true }), 1],
    ["a plain arrow only moves the focus", key("ArrowDown"), null],
    ["Control+Alt+ArrowDown is someone else's shortcut", key("ArrowDown", { altKey: true, ctrlKey: true }), null],
    ["Alt with another key is not a move", key("x", { altKey: true }), null],
  ])("%s", (_case, event, expected) => {
    expect(reorderStep(event)).toBe(expected);
  });
});

describe("moveBy", () => {
  it.each<[string, string[], number, -1 | 1, string[]]>([
    ["moves an item one place later", ["a", "b", "c"], 0, 1, ["b", "a", "c"]],
    ["moves an item one place earlier", ["a", "b", "c"], 2, -1, ["a", "c", "b"]],
    ["leaves the first item where it is when moved earlier", ["a", "b"], 0, -1, ["a", "b"]],
    ["leaves the last item where it is when moved later", ["a", "b"], 1, 1, ["a", "b"]],
    ["ignores an index outside the list", ["a"], 3, 1, ["a"]],
  ])("%s", (_case, items, index, step, expected) => {
    expect(moveBy(items, index, step)).toEqual(expected);
  });
});
