import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge, type FakeBridge } from "../../platform/fake-bridge";
import { searchHistory } from "./history-search";

let fake: FakeBridge;
beforeEach(() => {
  fake = installFakeBridge();
});
afterEach(() => fake.uninstall());

describe("searchHistory", () => {
  it("asks for 50 entries unless told otherwise and returns the answer", async () => {
    const entries = [{ command: "git status", timestamp: 1700000000 }];
    fake.answer("read_shell_history", () => entries);
    expect(await searchHistory("git")).toEqual(entries);
    await searchHistory("", 5);
    expect(fake.callsOf("read_shell_history")).toEqual([{ query: "git", limit: 50 }, { query: "", limit: 5 }]);
  });

  it("reads a failure as no history", async () => {
    fake.answer("read_shell_history", () => {
      throw "argument limit of read_shell_history is invalid";
    });
    expect(await searchHistory("git")).toEqual([]);
  });
});
