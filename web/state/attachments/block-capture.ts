// One command's block of a transcript, attached to a tab's next prompt: the command as typed
// and what it printed, as a terminal attachment of the tab it ran in.
import type { TerminalAttachment } from "./attachment-records";
import { attachmentOf, capCapture } from "./terminal-capture";
import { messageText, type Tab, type TabMessage } from "../tabs/tab-records";

const FENCE = "```";
/** A chip names the command this many characters long at most. */
const NAME_LENGTH = 40;

/** What the block's output messages printed, as plain text, one line per row. */
export function blockOutputText(outputs: readonly TabMessage[]): string {
  return outputs.map(messageText).join("\n");
}

export function blockAttachment(source: Tab, command: TabMessage, outputs: readonly TabMessage[]): TerminalAttachment {
  const location = source.branch ? `${source.cwd}  |  ${source.branch}` : source.cwd;
  const output = blockOutputText(outputs).trimEnd();
  const content = [`## ${source.emoji} ${source.name}`, "`" + location + "`", "", FENCE, "$ " + command.text, ...(output === "" ? [] : [output]), FENCE].join("\n");
  const text = command.text.trim();
  const name = text.length > NAME_LENGTH ? text.slice(0, NAME_LENGTH - 1) + "…" : text;
  return attachmentOf(source, `${source.name}: ${name}`, capCapture(content));
}
