/**
 * A polite status line for assistive technology, not drawn: what a key press did that the
 * focus alone does not tell, such as an item's new place after a keyboard reorder.
 */
export function LiveStatus({ text }: { text: string }) {
  return (
    <div className="visually-hidden" role="status" aria-live="polite" aria-atomic="true">
      {text}
    </div>
  );
}

/** What a keyboard reorder tells: where the item is now. */
export function movedAnnouncement(label: string, position: number, count: number): string {
  return `Moved ${label} to position ${position} of ${count}`;
}
