import type { CSSProperties, MouseEvent, ReactNode } from "react";
import type { Attachment } from "../../state/attachments/attachment-records";
import { useThemeColor } from "../shared/theme-color";

export interface AttachmentChipProps {
  attachment: Attachment;
  onToggleExpand: () => void;
  onRemove: () => void;
}

/** One attachment above the composer: a header line that expands to show what will be sent. */
export function AttachmentChip({ attachment, onToggleExpand, onRemove }: AttachmentChipProps) {
  const themeColor = useThemeColor();
  const removeButton = (
    <button
      type="button"
      className="attach-chip-remove"
      title="Remove attachment"
      aria-label="Remove attachment"
      onClick={(event: MouseEvent) => {
        event.stopPropagation();
        onRemove();
      }}
    >
      ×
    </button>
  );
  const expandedClass = attachment.expanded ? " expanded" : "";

  if (attachment.kind === "terminal") {
    return (
      <ChipFrame
        className={`attach-chip${expandedClass}`}
        color={themeColor(attachment.color)}
        onToggleExpand={onToggleExpand}
        header={
          <>
            <span className="attach-chip-kind">TERM</span>
            <span className="attach-chip-dot" />
            <span className="attach-chip-emoji">{attachment.emoji}</span>
            <span className="attach-chip-name">{attachment.name}</span>
            <span className="attach-chip-size">{attachment.sizeLabel}</span>
            {removeButton}
          </>
        }
      >
        {attachment.expanded && (
          <div className="attach-chip-content">
            <pre>{attachment.content}</pre>
          </div>
        )}
      </ChipFrame>
    );
  }

  return (
    <ChipFrame
      className={`attach-chip attach-chip-file${expandedClass}`}
      color="var(--rose)"
      onToggleExpand={onToggleExpand}
      header={
        <>
          <span className="attach-chip-kind">FILE</span>
          <span className="attach-chip-emoji">{attachment.iconEmoji}</span>
          <span className="attach-chip-name">{attachment.name}</span>
          {attachment.extension !== "" && <span className="attach-chip-ext">.{attachment.extension}</span>}
          <span className="attach-chip-size">{attachment.sizeLabel}</span>
          {removeButton}
        </>
      }
    >
      {attachment.expanded && (
        <div className="attach-chip-content attach-chip-file-path">
          <code>{attachment.path}</code>
        </div>
      )}
    </ChipFrame>
  );
}

function ChipFrame(props: {
  className: string;
  color: string;
  onToggleExpand: () => void;
  header: ReactNode;
  children: ReactNode;
}) {
  return (
    <div className={props.className} style={{ "--chip-color": props.color } as CSSProperties}>
      <div className="attach-chip-header" onClick={props.onToggleExpand}>
        {props.header}
      </div>
      {props.children}
    </div>
  );
}
