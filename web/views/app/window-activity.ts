import type { WindowFocus } from "../../state/attention/attention-center";

/**
 * Marks the document root with whether its window is the one the user is in: focused and shown.
 * The style sheet pauses endless decorative motion while it is not, which a window in the
 * background would otherwise keep repainting for nobody.
 */
export function trackWindowActivity(win: Window = window): () => void {
  const doc = win.document;
  const update = () => {
    const active = doc.visibilityState === "visible" && doc.hasFocus();
    doc.documentElement.dataset.windowActive = String(active);
  };
  update();
  win.addEventListener("focus", update);
  win.addEventListener("blur", update);
  doc.addEventListener("visibilitychange", update);
  return () => {
    win.removeEventListener("focus", update);
    win.removeEventListener("blur", update);
    doc.removeEventListener("visibilitychange", update);
  };
}

/** Whether this page's window has the keyboard focus, for the state modules that ask. */
export function documentFocus(win: Window = window): WindowFocus {
  return {
    isFocused: () => win.document.hasFocus(),
    subscribe(listener) {
      win.addEventListener("focus", listener);
      win.addEventListener("blur", listener);
      return () => {
        win.removeEventListener("focus", listener);
        win.removeEventListener("blur", listener);
      };
    },
  };
}
