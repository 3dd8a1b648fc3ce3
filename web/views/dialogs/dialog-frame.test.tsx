// @vitest-environment jsdom
import { cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge, type FakeBridge } from "../../platform/fake-bridge";
import { DialogFrame } from "./dialog-frame";
import { settle } from "./dialog.fixture";

let bridge: FakeBridge;

beforeEach(() => {
  bridge = installFakeBridge();
});

afterEach(() => {
  cleanup();
  bridge.uninstall();
});

describe("dialog frame", () => {
  it("stacks the drag strip over the titled body", () => {
    const { container } = render(<DialogFrame title="New Folder">content</DialogFrame>);
    expect(container.innerHTML).toBe(
      '<div class="child-window"><div class="child-titlebar"></div><div class="child-body"><h1 class="child-title">New Folder</h1>content</div></div>',
    );
  });

  it.each([
    ["a primary press moves the window", 0, 1],
    ["a secondary press does not", 2, 0],
  ])("on the title strip, %s", async (_case, button, drags) => {
    const { container } = render(<DialogFrame title="Settings" />);
    fireEvent.mouseDown(container.querySelector(".child-titlebar")!, { button });
    await settle();
    expect(bridge.callsOf("shell.window.startDragging")).toHaveLength(drags);
  });
});
