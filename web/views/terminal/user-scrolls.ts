// What tells a transcript's own scrolling from the user's. A view may move without the user:
// WebKit lays the page out while it replaces a block's lines and pulls the view up to the
// shorter content's end, before the new lines make it as tall again. Only the user's moves
// are to end its following, so they are known by what the user did, not by where the view went.

/** Sent from an element of a transcript that was brought into view at the user's asking. */
const JUMPED = "pimlet-transcript-jump";

/** Keys that scroll the view up, when no text field takes them. */
const UPWARD_KEYS: ReadonlySet<string> = new Set(["PageUp", "ArrowUp", "Home"]);

/** Brings an element of a transcript to the middle of its view, as the user's own scroll. */
export function jumpTo(element: Element): void {
  element.scrollIntoView?.({ block: "center" });
  element.dispatchEvent(new Event(JUMPED, { bubbles: true }));
}

export interface UserScrolls {
  /** The user asked the view to go up: the wheel, or a key aimed at it. */
  wentUp(): void;
  /** The user holds a pointer down in it (on its scroll bar, or selecting), or let go. */
  holding(held: boolean): void;
  /** The view was brought to something the user looked for. */
  jumped(): void;
}

function aimedAt(view: Element, event: KeyboardEvent): boolean {
  const target = event.target instanceof Element ? event.target : null;
  if (target?.closest("input, textarea, select, [contenteditable]")) return false;
  return view.contains(target) || view.contains(document.getSelection()?.anchorNode ?? null);
}

/** Tells `scrolls` what the user does to the view; answers the function that stops it. */
export function watchUserScrolls(view: HTMLElement, scrolls: UserScrolls): () => void {
  const wheel = (event: WheelEvent) => {
    if (event.deltaY < 0) scrolls.wentUp();
  };
  const key = (event: KeyboardEvent) => {
    const up = UPWARD_KEYS.has(event.key) || (event.key === " " && event.shiftKey);
    if (up && aimedAt(view, event)) scrolls.wentUp();
  };
  const press = () => scrolls.holding(true);
  const release = () => scrolls.holding(false);
  const jumped = () => scrolls.jumped();
  view.addEventListener("wheel", wheel, { passive: true });
  view.addEventListener("pointerdown", press);
  view.addEventListener(JUMPED, jumped);
  window.addEventListener("keydown", key);
  window.addEventListener("pointerup", release);
  window.addEventListener("pointercancel", release);
  return () => {
    view.removeEventListener("wheel", wheel);
    view.removeEventListener("pointerdown", press);
    view.removeEventListener(JUMPED, jumped);
    window.removeEventListener("keydown", key);
    window.removeEventListener("pointerup", release);
    window.removeEventListener("pointercancel", release);
  };
}
