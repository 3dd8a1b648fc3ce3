/** Drop target meaning "after the last prompt". */
export const QUEUE_DROP_END = "__drop-end__";

/**
 * The queue order after dropping `draggedId` onto `targetId`: just before the target card,
 * or last for the end zone. Answers the order unchanged when there is nothing to move.
 */
export function queueOrderAfterDrop(
  ids: readonly string[],
  draggedId: string | null,
  targetId: string | null,
): string[] {
  if (draggedId === null || targetId === null || draggedId === targetId || !ids.includes(draggedId)) {
    return [...ids];
  }
  const others = ids.filter((id) => id !== draggedId);
  if (targetId === QUEUE_DROP_END) return [...others, draggedId];
  const targetIndex = others.indexOf(targetId);
  if (targetIndex < 0) return [...ids];
  return [...others.slice(0, targetIndex), draggedId, ...others.slice(targetIndex)];
}
