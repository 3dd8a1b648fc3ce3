// Keys of the composer's field that a terminal user's fingers expect, as readline has them.

/** Where Ctrl+W starts erasing: back over the blanks before the caret, then over the word before them. */
export function wordStartBefore(text: string, caret: number): number {
  let start = caret;
  while (start > 0 && /\s/.test(text[start - 1]!)) start -= 1;
  while (start > 0 && !/\s/.test(text[start - 1]!)) start -= 1;
  return start;
}

/** Where Ctrl+U starts erasing: the start of the caret's line. */
export function lineStartBefore(text: string, caret: number): number {
  return text.lastIndexOf("\n", caret - 1) + 1;
}

type KeyPress = Pick<KeyboardEvent, "key" | "ctrlKey" | "shiftKey" | "altKey" | "metaKey" | "preventDefault">;

/**
 * Ctrl+W erases the word before the caret and Ctrl+U the line before it; with a selection,
 * either erases the selection, as Ctrl+W erases the region in Emacs. Answers whether it took
 * the key.
 */
export function eraseBeforeCaret(event: KeyPress, field: HTMLTextAreaElement): boolean {
  if (!event.ctrlKey || event.shiftKey || event.altKey || event.metaKey) return false;
  const key = event.key.toLowerCase();
  if (key !== "w" && key !== "u") return false;
  event.preventDefault();
  const { selectionStart, selectionEnd, value } = field;
  if (selectionStart === selectionEnd) {
    const from = key === "w" ? wordStartBefore(value, selectionStart) : lineStartBefore(value, selectionStart);
    if (from === selectionStart) return true;
    field.setSelectionRange(from, selectionStart);
  }
  // Erased as the field's own edit: React hears it as typing, and Ctrl+Z brings the text back.
  document.execCommand("delete");
  return true;
}

/** Ctrl+C copies what is selected in the field; only without a selection is it the interrupt. */
export function copiesSelection(field: HTMLTextAreaElement): boolean {
  return field.selectionStart !== field.selectionEnd;
}
