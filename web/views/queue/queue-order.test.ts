import { describe, expect, it } from "vitest";
import { QUEUE_DROP_END, queueOrderAfterDrop } from "./queue-order";

describe("queueOrderAfterDrop", () => {
  it.each([
    ["the first onto the end zone goes last", "a", QUEUE_DROP_END, ["b", "c", "a"]],
    ["the third onto the first card goes first", "c", "a", ["c", "a", "b"]],
    ["the first onto the third card goes just before it", "a", "c", ["b", "a", "c"]],
    ["the second onto the first card swaps them", "b", "a", ["b", "a", "c"]],
    ["a card onto itself stays", "b", "b", ["a", "b", "c"]],
    ["the last onto the end zone stays", "c", QUEUE_DROP_END, ["a", "b", "c"]],
    ["no dragged prompt changes nothing", null, "a", ["a", "b", "c"]],
    ["no target changes nothing", "a", null, ["a", "b", "c"]],
    ["a prompt from elsewhere changes nothing", "x", "a", ["a", "b", "c"]],
    ["a target that has left the queue changes nothing", "a", "gone", ["a", "b", "c"]],
  ])("%s", (_case, dragged, target, order) => {
    expect(queueOrderAfterDrop(["a", "b", "c"], dragged, target)).toEqual(order);
  });
});
