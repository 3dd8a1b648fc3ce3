// Which composer keys walk the recall list, and which one opens its search: the keys a shell's
// line editor gives them, where they do not move the caret within the draft instead.

type KeyPress = Pick<KeyboardEvent, "key" | "ctrlKey" | "altKey" | "metaKey" | "shiftKey" | "isComposing">;
type Field = Pick<HTMLTextAreaElement, "value" | "selectionStart" | "selectionEnd">;

export type RecallStep = "older" | "newer";

/** Up with the caret on the draft's first line goes back, Down on its last line forward. */
export function recallStepFor(event: KeyPress, field: Field): RecallStep | null {
  if (event.ctrlKey || event.altKey || event.metaKey || event.shiftKey || event.isComposing) return null;
  const { value, selectionStart, selectionEnd } = field;
  // A selection is being made or changed: the arrows are the field's.
  if (selectionStart !== selectionEnd) return null;
  if (event.key === "ArrowUp" && !value.slice(0, selectionStart).includes("\n")) return "older";
  if (event.key === "ArrowDown" && !value.slice(selectionEnd).includes("\n")) return "newer";
  return null;
}

/** Ctrl+R, the reverse search of every shell's line editor. */
export function opensRecallSearch(event: KeyPress): boolean {
  return event.ctrlKey && !event.altKey && !event.metaKey && !event.shiftKey && event.key.toLowerCase() === "r";
}
