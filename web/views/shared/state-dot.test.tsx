// @vitest-environment jsdom
import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { TabState } from "../../state/tabs/tab-records";
import { StateDot } from "./state-dot";

afterEach(() => {
  cleanup();
  document.documentElement.removeAttribute("data-theme");
});

function dotFor(state: TabState, color = "#F995C1", size?: number): HTMLElement {
  const { container } = render(<StateDot state={state} color={color} size={size} />);
  return container.firstElementChild as HTMLElement;
}

describe("StateDot", () => {
  it.each<[TabState, string, string]>([
    ["idle", "state-dot", "#F995C1"],
    ["working", "state-dot state-dot--working", "#F995C1"],
    ["thinking", "state-dot state-dot--working", "#F995C1"],
    ["toolRunning", "state-dot state-dot--working", "#F995C1"],
    ["waiting", "state-dot state-dot--waiting", "var(--caution)"],
    ["waitingForPermission", "state-dot state-dot--waiting", "var(--caution)"],
    ["error", "state-dot", "var(--error)"],
    ["done", "state-dot state-dot--done", "#F995C1"],
  ])("draws %s with classes %s and fill %s", (state, classes, fill) => {
    const dot = dotFor(state);
    expect(dot.tagName).toBe("SPAN");
    expect(dot.className).toBe(classes);
    expect(dot.style.getPropertyValue("--dot-color")).toBe(fill);
  });

  it("carries a check mark only when done", () => {
    expect(dotFor("done").querySelector(".state-dot__check")?.textContent).toBe("✓");
    expect(dotFor("error").querySelector(".state-dot__check")).toBeNull();
  });

  it("is 7 px unless sized", () => {
    expect(dotFor("idle").style.width).toBe("7px");
    const large = dotFor("idle", "#F995C1", 12);
    expect([large.style.width, large.style.height]).toEqual(["12px", "12px"]);
  });

  it("draws the tab colour's darker variant under the light theme", () => {
    document.documentElement.setAttribute("data-theme", "light");
    expect(dotFor("idle", "#f995c1").style.getPropertyValue("--dot-color")).toBe("#A8436B");
  });
});
