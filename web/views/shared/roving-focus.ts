/**
 * Arrow keys within a list, a menu or the tab strip. Answers the index the focus moves to, or
 * null when the key does not move it. Arrows wrap around the ends (as menus and tab strips do);
 * Home and End go to the first and last; from no current item (-1) the arrows enter at the
 * near end.
 */
export function menuKeyTarget(
  key: string,
  current: number,
  count: number,
  orientation: "vertical" | "horizontal",
): number | null {
  if (count <= 0) return null;
  const forward = orientation === "vertical" ? "ArrowDown" : "ArrowRight";
  const backward = orientation === "vertical" ? "ArrowUp" : "ArrowLeft";
  switch (key) {
    case forward:
      return current < 0 ? 0 : (current + 1) % count;
    case backward:
      return current < 0 ? count - 1 : (current - 1 + count) % count;
    case "Home":
      return 0;
    case "End":
      return count - 1;
    default:
      return null;
  }
}

/**
 * The keyboard's way to reorder: Alt with an arrow moves an item one place. Answers the step
 * (-1 earlier, +1 later), or null for any other key.
 */
export function reorderStep(event: { key: string; altKey: boolean; ctrlKey: boolean; metaKey: boolean }): -1 | 1 | null {
  if (!event.altKey || event.ctrlKey || event.metaKey) return null;
  if (event.key === "ArrowUp" || event.key === "ArrowLeft") return -1;
  if (event.key === "ArrowDown" || event.key === "ArrowRight") return 1;
  return null;
}

/** The order after moving the item at `index` by `step` places; the same order when it cannot move. */
export function moveBy<T>(items: readonly T[], index: number, step: -1 | 1): T[] {
  const target = index + step;
  const order = [...items];
  if (index < 0 || index >= items.length || target < 0 || target >= items.length) return order;
  [order[index], order[target]] = [order[target] as T, order[index] as T];
  return order;
}

/** Whether a key press should activate a focusable element that is not a native button. */
export function isActivationKey(key: string): boolean {
  return key === "Enter" || key === " ";
}
