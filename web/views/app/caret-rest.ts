/** How long GTK's own text fields blink their caret after the last input (gtk-cursor-blink-timeout). */
export const CARET_REST_MS = 10_000;

/**
 * WebKit animates the caret of a focused text field with a rendering update every frame for as
 * long as the field keeps the focus; the desktop's blink settings do not stop it. A window left
 * alone with the composer focused would keep both processes awake for nobody. GTK's fields stop
 * blinking after ten seconds without input, and the composer's field does the same here: it
 * becomes read-only and takes the focus again, which ends the caret's animation while the focus
 * and the selection stay, and the next key press, click or paste gives it back before that event
 * acts on it. Answers the function that stops it.
 */
export function restCaretWhenIdle(win: Window = window, delayMs = CARET_REST_MS, selector = ".send-input"): () => void {
  const doc = win.document;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let resting: HTMLTextAreaElement | null = null;
  // Our own blur and focus are not the user's input.
  let refocusing = false;

  const refocus = (field: HTMLTextAreaElement) => {
    const { selectionStart, selectionEnd, selectionDirection } = field;
    refocusing = true;
    try {
      field.blur();
      field.focus({ preventScroll: true });
      field.setSelectionRange(selectionStart, selectionEnd, selectionDirection ?? undefined);
    } finally {
      refocusing = false;
    }
  };

  const rest = () => {
    timer = null;
    const active = doc.activeElement;
    if (active?.tagName !== "TEXTAREA" || !active.matches(selector)) return;
    const field = active as HTMLTextAreaElement;
    if (field.readOnly) return;
    field.readOnly = true;
    resting = field;
    refocus(field);
  };

  const wake = () => {
    if (refocusing) return;
    const field = resting;
    resting = null;
    if (field) {
      field.readOnly = false;
      if (doc.activeElement === field) refocus(field);
    }
    if (timer !== null) win.clearTimeout(timer);
    timer = win.setTimeout(rest, delayMs);
  };

  const windowEvents = ["keydown", "pointerdown", "paste", "focusin", "focus"] as const;
  for (const type of windowEvents) win.addEventListener(type, wake, true);
  wake();
  return () => {
    for (const type of windowEvents) win.removeEventListener(type, wake, true);
    if (timer !== null) win.clearTimeout(timer);
    if (resting) resting.readOnly = false;
    resting = null;
  };
}
