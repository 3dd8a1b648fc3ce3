import { describe, expect, it } from "vitest";
import { proposeWorktreeName } from "./worktree-names";

describe("proposeWorktreeName", () => {
  it("skips names in use and numbers the words once every one is taken", () => {
    expect(proposeWorktreeName(new Set())).toBe("otter");
    expect(proposeWorktreeName(new Set(["otter", "heron"]))).toBe("lynx");
    const all = new Set<string>();
    for (let i = 0; i < 30; i += 1) all.add(proposeWorktreeName(all));
    expect(all.size).toBe(30);
    expect(proposeWorktreeName(all)).toBe("otter-2");
  });
});
