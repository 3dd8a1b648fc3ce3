import type { TerminalAttachment } from "./attachment-records";
import { formatSizeInKib } from "../shared/format-size";
import { messageText, type Tab } from "../tabs/tab-records";

const FENCE = "```";
/** Output messages longer than this keep only their head and tail in a capture... */
const OUTPUT_CAPTURE_LIMIT = 3000;
/** ...this many characters of each. */
const OUTPUT_CAPTURE_EDGE = 1500;
const CAPTURE_LIMIT = 30_000;
const CAPTURE_EDGE = 15_000;

const utf8 = new TextEncoder();

function truncationNote(omitted: number): string {
  return `... (${omitted} chars truncated) ...`;
}

/** The Markdown capture of a tab's commands and output. */
export function captureTranscript(tab: Tab): string {
  const location = tab.branch ? `${tab.cwd}  |  ${tab.branch}` : tab.cwd;
  const lines = [`## ${tab.emoji} ${tab.name}`, "`" + location + "`", ""];
  const exchanged = tab.messages.filter((message) => message.kind !== "system");
  if (exchanged.length === 0) {
    lines.push("_(no output)_");
  } else {
    lines.push(FENCE);
    for (const message of exchanged) {
      if (message.kind === "command") {
        lines.push("$ " + message.text);
        continue;
      }
      const output = messageText(message).trim();
      if (output === "") continue;
      if (output.length > OUTPUT_CAPTURE_LIMIT) {
        lines.push(
          output.slice(0, OUTPUT_CAPTURE_EDGE),
          "\n" + truncationNote(output.length - OUTPUT_CAPTURE_LIMIT) + "\n",
          output.slice(-OUTPUT_CAPTURE_EDGE),
        );
      } else {
        lines.push(output);
      }
    }
    lines.push(FENCE);
  }
  return capCapture(lines.join("\n"));
}

/** An attachment's text within the limit every capture keeps to: its head and tail past it. */
export function capCapture(content: string): string {
  if (content.length <= CAPTURE_LIMIT) return content;
  return (
    content.slice(0, CAPTURE_EDGE) +
    "\n\n" +
    truncationNote(content.length - CAPTURE_LIMIT) +
    "\n\n" +
    content.slice(-CAPTURE_EDGE)
  );
}

/** A snapshot of a tab's transcript, ready to be attached to another tab's prompt. */
export function captureAttachment(tab: Tab): TerminalAttachment {
  return attachmentOf(tab, tab.name, captureTranscript(tab));
}

/** A capture of `tab` under `name`, sized for its chip. */
export function attachmentOf(tab: Tab, name: string, content: string): TerminalAttachment {
  return {
    kind: "terminal",
    id: crypto.randomUUID(),
    sourceTabId: tab.id,
    name,
    emoji: tab.emoji,
    color: tab.color,
    cwd: tab.cwd,
    content,
    sizeLabel: formatSizeInKib(utf8.encode(content).length),
    expanded: false,
  };
}
