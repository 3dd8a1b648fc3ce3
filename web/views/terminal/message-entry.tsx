import { memo, type CSSProperties } from "react";
import type { MarkupContrast } from "../../state/transcript/markup-contrast";
import type { TabMessage } from "../../state/tabs/tab-records";
import { OutputEntry } from "./output-entry";

export interface MessageEntryProps {
  message: TabMessage;
  tabColor: string;
  onExpand: (message: TabMessage) => void;
  contrast: MarkupContrast | null;
  // Messages change in place, so the entry is handed the fields that tell one version of its
  // message from the next; an entry whose fields all match is not redrawn.
  cacheVersion: number;
  collapsed: boolean;
  isComplete: boolean;
  textLength: number;
}

function MessageEntryView({ message, tabColor, onExpand, contrast }: MessageEntryProps) {
  switch (message.kind) {
    case "command":
      return (
        <div className="msg-command fade-in" data-message-id={message.id} style={{ "--tab-color": tabColor } as CSSProperties}>
          <span className="msg-text">{message.text}</span>
        </div>
      );
    case "system":
      // The divider above a transcript kept from before the last quit.
      if (message.restoredAt !== undefined) {
        return (
          <div className="msg-restored" role="separator" aria-label={message.text} data-message-id={message.id}>
            <span className="msg-restored-label">{message.text}</span>
          </div>
        );
      }
      return (
        <div className="msg-system fade-in" data-message-id={message.id}>
          {message.text}
        </div>
      );
    case "output":
      return <OutputEntry message={message} onExpand={onExpand} contrast={contrast} />;
    default:
      return null;
  }
}

export const MessageEntry = memo(MessageEntryView);
