import type { InputTarget } from "../../state/terminal/input-watch";
import { isBusy, type Tab } from "../../state/tabs/tab-records";

export function composerPlaceholder(tab: Pick<Tab, "state" | "attachments">, target: InputTarget): string {
  if (target.kind === "program") return target.secret ? `Send a hidden answer to ${target.name}...` : `Send to ${target.name}...`;
  if (isBusy(tab.state)) return "Queue a command...";
  if (tab.state === "waiting" || tab.state === "waitingForPermission") return "Respond to prompt...";
  if (tab.attachments.length > 0) return "Ask about the attached terminals...";
  return "Type a command...";
}
