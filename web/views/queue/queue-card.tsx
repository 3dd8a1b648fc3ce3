import { useEffect, useRef, useState, type CSSProperties, type DragEvent, type KeyboardEvent } from "react";
import type { QueuedPrompt } from "../../state/tabs/prompt-queue";
import { IconButton } from "../shared/icon-button";
import { reorderStep } from "../shared/roving-focus";
import { pressableProps } from "../shared/pressable";
import { GripIcon } from "./grip-icon";
import { sentText } from "../composer/sent-text";

export interface QueueCardProps {
  prompt: QueuedPrompt;
  position: number;
  accent: string;
  isNew: boolean;
  isDragged: boolean;
  isDropTarget: boolean;
  onEdit: (text: string) => void;
  onRemove: () => void;
  /** Sends it now: offered once it is held. */
  onSend: () => void;
  onDragStart: (event: DragEvent<HTMLDivElement>) => void;
  onDragOver: (event: DragEvent<HTMLDivElement>) => void;
  onDrop: (event: DragEvent<HTMLDivElement>) => void;
  /** Moves the prompt one place earlier (-1) or later (+1): the keyboard's way to reorder. */
  onMove: (step: -1 | 1) => void;
}

/** One waiting prompt: a drag handle, the text (click to edit in place), its position and a remove button. */
export function QueueCard(props: QueueCardProps) {
  const { prompt } = props;
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(prompt.text);
  // Leaving editing unmounts the field, whose blur would otherwise commit a second time
  // (or commit the draft that Escape just threw away).
  const settled = useRef(false);
  const field = useRef<HTMLTextAreaElement>(null);

  useEffect(() => {
    if (!editing) return;
    field.current?.focus();
    field.current?.select();
  }, [editing]);

  const startEditing = () => {
    setDraft(prompt.text);
    settled.current = false;
    setEditing(true);
  };

  const commit = () => {
    if (settled.current) return;
    settled.current = true;
    const text = sentText(draft);
    if (text.trim() !== "" && text !== prompt.text) props.onEdit(text);
    setEditing(false);
  };

  const cancel = () => {
    settled.current = true;
    setDraft(prompt.text);
    setEditing(false);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      commit();
    } else if (event.key === "Escape") {
      cancel();
    }
  };

  let className = "queue-card";
  if (props.isDropTarget && !props.isDragged) className += " queue-card-drop-above";
  if (props.isDragged) className += " queue-card-dragging";
  if (props.isNew) className += " queue-card-new";
  if (prompt.held) className += " queue-card-held";

  return (
    <div
      className={className}
      style={{ "--queue-accent": props.accent } as CSSProperties}
      draggable={!editing}
      onDragStart={props.onDragStart}
      onDragOver={props.onDragOver}
      onDrop={props.onDrop}
      onKeyDown={(event) => {
        if (editing) return;
        const step = reorderStep(event);
        if (step === null) return;
        event.preventDefault();
        props.onMove(step);
      }}
      data-prompt-id={prompt.id}
    >
      <span className="queue-card-handle" title="Drag to reorder" aria-hidden="true">
        <GripIcon />
      </span>
      {editing ? (
        <textarea
          ref={field}
          className="queue-card-edit"
          aria-label={`Edit queued prompt ${props.position}`}
          rows={1}
          value={draft}
          onChange={(event) => setDraft(event.target.value)}
          onKeyDown={onKeyDown}
          onBlur={commit}
        />
      ) : (
        <span
          className="queue-card-text"
          title="Click to edit"
          {...pressableProps(startEditing)}
          aria-label={`Queued prompt ${props.position}: ${prompt.text}. Edit`}
          aria-keyshortcuts="Alt+ArrowUp Alt+ArrowDown"
          onClick={startEditing}
        >
          {prompt.text}
        </span>
      )}
      {prompt.held ? (
        <>
          <span className="queue-card-held-note">{prompt.held}</span>
          <button type="button" className="queue-card-send" title="Send to the shell now" onClick={props.onSend}>
            Send
          </button>
        </>
      ) : null}
      <span className="queue-card-number">#{props.position}</span>
      <IconButton size="sm" title="Remove from queue" onClick={props.onRemove}>
        ×
      </IconButton>
    </div>
  );
}
