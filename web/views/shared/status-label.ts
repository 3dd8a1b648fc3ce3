import type { Tab } from "../../state/tabs/tab-records";

export interface StatusLabel {
  text: string;
  color: string;
}

/** The words and colour that describe what a tab is doing. */
export function statusLabel(tab: Pick<Tab, "state" | "toolName" | "exitCode">): StatusLabel {
  switch (tab.state) {
    case "idle":
      return { text: "Idle", color: "var(--text-quaternary)" };
    case "working":
      return { text: "Working...", color: "var(--text-secondary)" };
    case "thinking":
      return { text: "Thinking...", color: "var(--text-secondary)" };
    case "toolRunning":
      return { text: `Running ${tab.toolName ?? "tool"}...`, color: "var(--text-secondary)" };
    case "waiting":
      return { text: "Waiting for input", color: "var(--caution)" };
    case "waitingForPermission":
      return { text: "Needs permission", color: "var(--caution)" };
    case "error":
      return {
        text: tab.exitCode === null ? "Error" : `Error (exit ${tab.exitCode})`,
        color: "var(--error)",
      };
    case "done":
      return { text: "Completed", color: "var(--success)" };
  }
}
