import type { Tab } from "../../state/tabs/tab-records";

/** What the picker shows under a tab's name: its latest command or the first line of its latest output. */
export function candidatePreview(tab: Pick<Tab, "messages">): string {
  for (let index = tab.messages.length - 1; index >= 0; index -= 1) {
    const message = tab.messages[index]!;
    if (message.kind === "command") return `$ ${message.text}`;
    if (message.kind === "output") return message.rows?.[0]?.text ?? "";
  }
  return "";
}

/** The folder a tab sits in, by its last path segment; a bare "/" or "~" is shown whole. */
export function candidateFolder(cwd: string): string {
  return cwd.split("/").pop() || cwd;
}
