import type { Attachment, FileAttachment, TerminalAttachment } from "./attachment-records";
import { plainText } from "../terminal/control-characters";

function fileLine(file: FileAttachment): string {
  const details = file.extension === "" ? file.sizeLabel : `${file.extension} · ${file.sizeLabel}`;
  return "- `" + file.path + "` — " + details;
}

/**
 * The Markdown written in front of a prompt that carries attachments: files
 * first, then terminal captures, each in attaching order, then the typed text.
 */
export function buildContextBlock(attachments: readonly Attachment[], typedText: string): string {
  const files = attachments.filter((attachment): attachment is FileAttachment => attachment.kind === "file");
  const terminals = attachments.filter(
    (attachment): attachment is TerminalAttachment => attachment.kind === "terminal",
  );
  const lines = ["# Context"];
  if (files.length > 0) {
    lines.push("", `## Attached files (${files.length})`, ...files.map(fileLine));
  }
  if (terminals.length > 0) {
    lines.push(
      "",
      `## Attached terminal sessions (${terminals.length})`,
      "",
      terminals.map((terminal) => terminal.content).join("\n\n---\n\n"),
    );
  }
  // What the tabs showed, never the sequences that drew it: those would act on the program.
  return plainText(lines.join("\n")) + "\n\n---\n\n" + typedText;
}
