// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { trackWindowActivity } from "./window-activity";

describe("trackWindowActivity", () => {
  let visibility: DocumentVisibilityState = "visible";
  let focused = true;
  vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
  vi.spyOn(document, "hasFocus").mockImplementation(() => focused);
  const mark = () => document.documentElement.dataset.windowActive;

  afterEach(() => {
    visibility = "visible";
    focused = true;
    delete document.documentElement.dataset.windowActive;
  });

  it("follows focus and visibility through the window's events, until it is stopped", () => {
    const stop = trackWindowActivity();
    expect(mark()).toBe("true");

    const steps: [string, () => void, Event, string][] = [
      ["blur", () => (focused = false), new FocusEvent("blur"), "false"],
      ["focus", () => (focused = true), new FocusEvent("focus"), "true"],
      ["hidden", () => (visibility = "hidden"), new Event("visibilitychange"), "false"],
      ["shown", () => (visibility = "visible"), new Event("visibilitychange"), "true"],
    ];
    for (const [name, change, event, expected] of steps) {
      change();
      (event.type === "visibilitychange" ? document : window).dispatchEvent(event);
      expect(mark(), name).toBe(expected);
    }

    stop();
    focused = false;
    window.dispatchEvent(new FocusEvent("blur"));
    expect(mark()).toBe("true");
  });

  it("starts inactive in a window opened in the background", () => {
    focused = false;
    trackWindowActivity()();
    expect(mark()).toBe("false");
  });
});
