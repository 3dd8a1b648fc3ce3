import { isBusy, type Tab } from "../../state/tab-records";

export function composerPlaceholder(tab: Pick<Tab, "state" | "attachments">): string {
  if (isBusy(tab.state)) return "Queue a command...";
  if (tab.state === "waiting" || tab.state === "waitingForPermission") return "Respond to prompt...";
  if (tab.attachments.length > 0) return "Ask about the attached terminals...";
  return "Type a command...";
}
