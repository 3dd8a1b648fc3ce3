import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type DragEvent } from "react";
import { clearQueue, removeFromQueue, reorderQueue, sendQueuedPrompt, updateQueuedPrompt } from "../../state/tabs/prompt-queue";
import { useTabContent, useTabSession } from "../bindings/use-tabs";
import { QUEUE_DRAG_TYPE } from "../shared/drag-types";
import { LiveStatus, movedAnnouncement } from "../shared/live-status";
import { moveBy } from "../shared/roving-focus";
import { useThemeColor } from "../shared/theme-color";
import { QueueCard } from "./queue-card";
import { QUEUE_DROP_END, queueOrderAfterDrop } from "./queue-order";

export interface PromptQueueViewProps {
  tabId: string;
  compact: boolean;
}

/** The prompts waiting for the tab's agent to be idle, which can be edited, reordered or dropped. */
export function PromptQueueView({ tabId, compact }: PromptQueueViewProps) {
  const session = useTabSession(tabId);
  const tab = useTabContent(tabId);
  const themeColor = useThemeColor();
  const [draggedId, setDraggedId] = useState<string | null>(null);
  const [targetId, setTargetId] = useState<string | null>(null);
  const previousIds = useRef<ReadonlySet<string>>(new Set());
  const viewRef = useRef<HTMLDivElement>(null);
  // A prompt moved from the keyboard keeps the focus where it went.
  const movedId = useRef<string | null>(null);
  const [announcement, setAnnouncement] = useState("");

  const queue = tab?.queue ?? [];
  const currentIds = queue.map((prompt) => prompt.id);
  useEffect(() => {
    previousIds.current = new Set(currentIds);
  });
  useLayoutEffect(() => {
    if (movedId.current === null) return;
    const cards = [...(viewRef.current?.querySelectorAll<HTMLElement>("[data-prompt-id]") ?? [])];
    const card = cards.find((each) => each.dataset.promptId === movedId.current);
    movedId.current = null;
    card?.querySelector<HTMLElement>(".queue-card-text")?.focus();
  });

  if (!session || !tab || queue.length === 0) return null;

  const clearDrag = () => {
    setDraggedId(null);
    setTargetId(null);
  };

  const dragOver = (event: DragEvent, target: string) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = "move";
    setTargetId(target === draggedId ? null : target);
  };

  // Only a drag that began in this view has a dragged id, so prompts never move between tabs.
  const drop = (event: DragEvent) => {
    event.preventDefault();
    const order = queueOrderAfterDrop(currentIds, draggedId, targetId);
    if (order.some((id, index) => id !== currentIds[index])) reorderQueue(session, order);
    clearDrag();
  };

  const accent = themeColor(tab.color);
  return (
    <div
      ref={viewRef}
      role="group"
      aria-label="Queued prompts"
      className={compact ? "prompt-queue prompt-queue-compact" : "prompt-queue"}
      style={{ "--queue-accent": accent } as CSSProperties}
      onDragEnd={clearDrag}
    >
      <div className="prompt-queue-header">
        <span className="prompt-queue-label">Queued ({queue.length})</span>
        {queue.length > 1 && (
          <button type="button" className="prompt-queue-clear" onClick={() => clearQueue(session)}>
            Clear all
          </button>
        )}
      </div>
      {queue.map((prompt, index) => (
        <QueueCard
          key={prompt.id}
          prompt={prompt}
          position={index + 1}
          accent={accent}
          isNew={!previousIds.current.has(prompt.id)}
          isDragged={prompt.id === draggedId}
          isDropTarget={prompt.id === targetId}
          onEdit={(text) => updateQueuedPrompt(session, prompt.id, text)}
          onRemove={() => removeFromQueue(session, prompt.id)}
          onSend={() => sendQueuedPrompt(session, prompt.id)}
          onDragStart={(event) => {
            setDraggedId(prompt.id);
            event.dataTransfer.effectAllowed = "move";
            event.dataTransfer.setData(QUEUE_DRAG_TYPE, prompt.id);
          }}
          onDragOver={(event) => dragOver(event, prompt.id)}
          onDrop={drop}
          onMove={(step) => {
            const order = moveBy(currentIds, index, step);
            if (order.every((id, at) => id === currentIds[at])) return;
            movedId.current = prompt.id;
            reorderQueue(session, order);
            setAnnouncement(movedAnnouncement(promptLabel(prompt.text), index + 1 + step, order.length));
          }}
        />
      ))}
      {draggedId !== null && (
        <div
          className={targetId === QUEUE_DROP_END ? "queue-drop-end queue-drop-end-active" : "queue-drop-end"}
          onDragOver={(event) => dragOver(event, QUEUE_DROP_END)}
          onDrop={drop}
        />
      )}
      <LiveStatus text={announcement} />
    </div>
  );
}

/** A queued prompt as an announcement names it: its start, within a short sentence. */
function promptLabel(text: string): string {
  const line = text.split("\n", 1)[0]!;
  return `"${line.length > 40 ? line.slice(0, 40) + "…" : line}"`;
}
