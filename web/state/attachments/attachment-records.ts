export interface FileAttachment {
  kind: "file";
  id: string;
  /** Absolute, resolved path as `stat_file` answered it. */
  path: string;
  name: string;
  /** Lower-case extension; empty when the file has none. */
  extension: string;
  sizeLabel: string;
  iconEmoji: string;
  expanded: boolean;
}

export interface TerminalAttachment {
  kind: "terminal";
  id: string;
  sourceTabId: string;
  name: string;
  emoji: string;
  color: string;
  cwd: string;
  /** Markdown snapshot of the source tab's transcript at capture time. */
  content: string;
  sizeLabel: string;
  expanded: boolean;
}

export type Attachment = FileAttachment | TerminalAttachment;
