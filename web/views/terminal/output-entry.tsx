import type { TabMessage } from "../../state/tab-records";
import { collapsedLines } from "./collapsed-lines";
import { decoratedMarkupOf } from "./decorate-output";

// The markup is the renderer's output (or escaped text) with only our own line blocks added,
// so it is safe to insert as it is.
function MarkupBlock({ markup }: { markup: string }) {
  return <pre className="msg-pre" dangerouslySetInnerHTML={{ __html: markup }} />;
}

export function OutputEntry({ message, onExpand }: { message: TabMessage; onExpand: (message: TabMessage) => void }) {
  const markup = decoratedMarkupOf(message);
  const folded = collapsedLines(markup, message.lineCount, message.collapsed);
  return (
    <div className="msg-output fade-in">
      {folded ? (
        <>
          <MarkupBlock markup={folded.head} />
          <button type="button" className="msg-expand-btn" onClick={() => onExpand(message)}>
            {"Show " + folded.hiddenCount + " more lines"}
          </button>
          <MarkupBlock markup={folded.tail} />
        </>
      ) : (
        <MarkupBlock markup={markup} />
      )}
    </div>
  );
}
