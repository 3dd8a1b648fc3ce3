import { describe, expect, it } from "vitest";
import { decideStop, type StopDecision } from "./stop-decision";

describe("decideStop", () => {
  it.each<[string, boolean, number, StopDecision]>([
    ["stops a young process at once", false, 299, "stopPolitelyNow"],
    ["stops a process of exactly five minutes at once", false, 300, "stopPolitelyNow"],
    ["asks before stopping a process up for longer than five minutes", false, 301, "confirmPoliteStop"],
    ["offers the forced stop to a young process that ignored the polite one", true, 10, "confirmForcedStop"],
    ["offers the forced stop to an old process that ignored the polite one", true, 5000, "confirmForcedStop"],
  ])("%s", (_label, politeStopSent, uptimeSecs, decision) => {
    expect(decideStop({ politeStopSent, uptimeSecs })).toBe(decision);
  });
});
