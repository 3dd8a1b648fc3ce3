import { useCallback, useLayoutEffect, useRef, type RefObject } from "react";

// What decides where the text wraps and how tall it stands, copied from the field to its copy.
const TEXT_LAYOUT_PROPERTIES = [
  "box-sizing",
  "font-family",
  "font-size",
  "font-weight",
  "font-style",
  "line-height",
  "letter-spacing",
  "word-spacing",
  "tab-size",
  "white-space",
  "overflow-wrap",
  "word-break",
  "padding-top",
  "padding-right",
  "padding-bottom",
  "padding-left",
  "border-top-style",
  "border-bottom-style",
  "border-top-width",
  "border-right-width",
  "border-bottom-width",
  "border-left-width",
] as const;

function hiddenCopy(field: HTMLTextAreaElement): HTMLTextAreaElement {
  const copy = field.ownerDocument.createElement("textarea");
  copy.setAttribute("aria-hidden", "true");
  copy.tabIndex = -1;
  for (const [property, value] of [
    ["position", "fixed"],
    ["left", "-10000px"],
    ["top", "0"],
    ["visibility", "hidden"],
    ["pointer-events", "none"],
    ["height", "0"],
    ["min-height", "0"],
    ["overflow", "hidden"],
    ["contain", "strict"],
  ]) {
    copy.style.setProperty(property!, value!);
  }
  field.ownerDocument.body.append(copy);
  return copy;
}

/** The height the field's text needs, in the field's own box model. */
function neededHeight(field: HTMLTextAreaElement, copy: HTMLTextAreaElement): number {
  const style = getComputedStyle(field);
  for (const property of TEXT_LAYOUT_PROPERTIES) copy.style.setProperty(property, style.getPropertyValue(property));
  copy.style.width = `${field.getBoundingClientRect().width}px`;
  copy.value = field.value;
  const padding = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
  // A textarea's scroll height is its text and its padding, whatever its own height, rounded to
  // whole pixels. Whole lines are counted from it, so an empty field and one line of text get
  // the same height and a keystroke never moves the pane by a pixel.
  let text = copy.scrollHeight - padding;
  const lineHeight = parseFloat(style.lineHeight);
  if (lineHeight > 0) text = Math.max(1, Math.round(text / lineHeight)) * lineHeight;
  if (style.boxSizing !== "border-box") return text;
  return text + padding + parseFloat(style.borderTopWidth) + parseFloat(style.borderBottomWidth);
}

/**
 * Fits a text field to its text, within its min-height and max-height. The style sheet keeps
 * the field's size out of its text's layout (`contain: size layout`), so a keystroke lays out
 * the field alone: sized by its content instead, every keystroke made WebKit lay out and
 * repaint the whole window below the tab bar, some 15 ms of painting without a GPU. The
 * height is measured on a hidden copy, and only a change of height reaches the pane around.
 */
export function useFittedHeight(fieldRef: RefObject<HTMLTextAreaElement | null>, text: string): void {
  const copyRef = useRef<HTMLTextAreaElement | null>(null);

  const fit = useCallback(() => {
    const field = fieldRef.current;
    if (!field) return;
    copyRef.current ??= hiddenCopy(field);
    const height = neededHeight(field, copyRef.current);
    // An engine without layout measures nothing; the style sheet's minimum stands.
    if (!(height > 0)) return;
    const value = `${height}px`;
    if (field.style.height !== value) field.style.height = value;
  }, [fieldRef]);

  useLayoutEffect(fit, [fit, text]);

  useLayoutEffect(() => {
    const field = fieldRef.current;
    // Another width wraps the text elsewhere.
    let observer: ResizeObserver | undefined;
    if (field && typeof ResizeObserver !== "undefined") {
      let width = field.getBoundingClientRect().width;
      observer = new ResizeObserver(() => {
        const now = field.getBoundingClientRect().width;
        if (now === width) return;
        width = now;
        fit();
      });
      observer.observe(field);
    }
    return () => {
      observer?.disconnect();
      copyRef.current?.remove();
      copyRef.current = null;
    };
  }, [fieldRef, fit]);
}
