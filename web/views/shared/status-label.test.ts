import { describe, expect, it } from "vitest";
import type { TabState } from "../../state/tabs/tab-records";
import { statusLabel } from "./status-label";

describe("statusLabel", () => {
  it.each<[TabState, string | null, number | null, string, string]>([
    ["idle", null, null, "Idle", "var(--text-quaternary)"],
    ["working", null, null, "Working...", "var(--text-secondary)"],
    ["thinking", null, null, "Thinking...", "var(--text-secondary)"],
    ["toolRunning", "Bash", null, "Running Bash...", "var(--text-secondary)"],
    ["toolRunning", null, null, "Running tool...", "var(--text-secondary)"],
    ["waiting", null, null, "Waiting for input", "var(--caution)"],
    ["waitingForPermission", null, null, "Needs permission", "var(--caution)"],
    ["error", null, 2, "Error (exit 2)", "var(--error)"],
    ["error", null, 0, "Error (exit 0)", "var(--error)"],
    ["error", null, null, "Error", "var(--error)"],
    ["done", null, 0, "Completed", "var(--success)"],
  ])("labels %s (tool %s, exit %s) as %s in %s", (state, toolName, exitCode, text, color) => {
    expect(statusLabel({ state, toolName, exitCode })).toEqual({ text, color });
  });
});
