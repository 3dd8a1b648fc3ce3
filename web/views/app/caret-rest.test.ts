// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CARET_REST_MS, restCaretWhenIdle } from "./caret-rest";

let stop: () => void;

beforeEach(() => {
  vi.useFakeTimers();
  document.body.innerHTML = `<textarea class="send-input"></textarea><textarea class="other"></textarea>`;
});

afterEach(() => {
  stop();
  vi.useRealTimers();
  document.body.innerHTML = "";
});

function typedInto(field: HTMLTextAreaElement, text: string) {
  field.focus();
  field.value = text;
  field.setSelectionRange(2, 4);
}

// Guards the composer left alone: its caret must come to rest (WebKit would otherwise redraw the
// page every frame), while the user must keep the focus, the text and the selection, and the
// next key must find the field writable again.
describe("resting the composer's caret", () => {
  it("makes the focused composer read-only after ten idle seconds, keeping focus and selection", () => {
    const field = document.querySelector<HTMLTextAreaElement>(".send-input")!;
    stop = restCaretWhenIdle(window);
    typedInto(field, "draft text");
    vi.advanceTimersByTime(CARET_REST_MS - 1);
    expect(field.readOnly).toBe(false);
    vi.advanceTimersByTime(1);
    expect(field.readOnly).toBe(true);
    expect(document.activeElement).toBe(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([2, 4]);
    expect(field.value).toBe("draft text");
  });

  it.each(["keydown", "pointerdown", "paste"])("gives the field back at the next %s and starts counting again", (type) => {
    const field = document.querySelector<HTMLTextAreaElement>(".send-input")!;
    stop = restCaretWhenIdle(window);
    typedInto(field, "draft text");
    vi.advanceTimersByTime(CARET_REST_MS);
    field.dispatchEvent(new Event(type, { bubbles: true }));
    expect(field.readOnly).toBe(false);
    expect(document.activeElement).toBe(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([2, 4]);
    vi.advanceTimersByTime(CARET_REST_MS - 1);
    expect(field.readOnly).toBe(false);
    vi.advanceTimersByTime(1);
    expect(field.readOnly).toBe(true);
  });

  it("leaves other fields alone and does nothing while input keeps coming", () => {
    const composer = document.querySelector<HTMLTextAreaElement>(".send-input")!;
    const other = document.querySelector<HTMLTextAreaElement>(".other")!;
    stop = restCaretWhenIdle(window);
    typedInto(other, "an editor");
    vi.advanceTimersByTime(CARET_REST_MS * 2);
    expect(other.readOnly).toBe(false);
    composer.focus();
    for (let step = 0; step < 5; step++) {
      vi.advanceTimersByTime(CARET_REST_MS / 2);
      composer.dispatchEvent(new KeyboardEvent("keydown", { key: "a", bubbles: true }));
    }
    expect(composer.readOnly).toBe(false);
  });

  it("gives a resting field back when stopped", () => {
    const field = document.querySelector<HTMLTextAreaElement>(".send-input")!;
    stop = restCaretWhenIdle(window);
    typedInto(field, "x");
    vi.advanceTimersByTime(CARET_REST_MS);
    stop();
    expect(field.readOnly).toBe(false);
    stop = () => {};
  });
});
