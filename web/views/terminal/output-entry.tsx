import type { MarkupContrast } from "../../state/transcript/markup-contrast";
import type { TabMessage } from "../../state/tabs/tab-records";
import { decoratedOutputOf } from "./decorate-output";

// The markup is drawn from the message's rows, every character escaped and every style one we
// formatted, with only our own line blocks added, so it is safe to insert as it is.
function MarkupBlock({ markup }: { markup: string }) {
  return <pre className="msg-pre" dangerouslySetInnerHTML={{ __html: markup }} />;
}

/** "exit 2 · 3.4 s": how the command ended, when that is worth a word. */
export function outputStatus(message: TabMessage): string {
  const parts: string[] = [];
  if (message.exitStatus !== undefined) parts.push("exit " + message.exitStatus);
  if (message.durationMs !== undefined) parts.push((message.durationMs / 1000).toFixed(1) + " s");
  return parts.join(" · ");
}

export interface OutputEntryProps {
  message: TabMessage;
  onExpand: (message: TabMessage) => void;
  /** How terminal colours are drawn; null draws them as the program asked. */
  contrast: MarkupContrast | null;
}

export function OutputEntry({ message, onExpand, contrast }: OutputEntryProps) {
  const { markup, folded } = decoratedOutputOf(message, contrast);
  const status = outputStatus(message);
  return (
    <div className="msg-output fade-in" data-message-id={message.id}>
      {folded ? (
        <>
          <MarkupBlock markup={folded.head} />
          <button type="button" className="msg-expand-btn" onClick={() => onExpand(message)}>
            {"Show " + folded.hiddenCount + " more lines"}
          </button>
          <MarkupBlock markup={folded.tail} />
        </>
      ) : (
        markup !== "" && <MarkupBlock markup={markup} />
      )}
      {status !== "" && (
        <div className={message.exitStatus !== undefined ? "msg-status msg-status-failed" : "msg-status"}>{status}</div>
      )}
    </div>
  );
}
