// @vitest-environment jsdom
// Terminal output is untrusted: whatever it carries, the transcript holds only text and the
// spans the view draws for its styles. Guards a drawing path that would let output build an
// element or run a script in the page.
import { act, cleanup, render } from "@testing-library/react";
import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MESSAGE_COMPLETION_MS } from "../../state/transcript/screen-transcript";
import { closeMainWindow, openMainWindow, type TabManagerFixture } from "../../state/tabs/tab-manager.fixture";
import type { TabManager } from "../../state/tabs/tab-manager";
import type { Tab } from "../../state/tabs/tab-records";
import { StoresProvider } from "../bindings/stores-context";
import { HOSTILE_OUTPUT } from "./hostile-output.corpus";
import { TerminalGrid } from "../workspace/terminal-grid";
import { TerminalView } from "./terminal-view";
import { handleOutput, sendCommand } from "../../state/transcript/output-pipeline";

/** Output waits for the next animation frame at most this long. */
const FRAME_MS = 16;

const CANARY = "__pwned";
const DECORATION_CLASSES = new Set(["claude-tool-use", "claude-result", "claude-spinner", "claude-prompt"]);
const STYLE_DECLARATION = /^(color|background):#[0-9a-f]{3,6}$|^font-weight:bold$|^opacity:0\.6$|^font-style:italic$|^text-decoration:(underline|line-through|underline line-through)$/;

let fixture: TabManagerFixture;
let manager: TabManager;
let tab: Tab;

beforeEach(async () => {
  ({ fixture, manager, tab } = await openMainWindow());
  Element.prototype.scrollIntoView = () => {};
  delete (globalThis as Record<string, unknown>)[CANARY];
});

afterEach(() => {
  cleanup();
  closeMainWindow(fixture);
  delete (Element.prototype as Partial<Element>).scrollIntoView;
});

afterAll(() => {
  console.log(`hostile output corpus: ${HOSTILE_OUTPUT.length} payloads`);
});

/** Why an element of an output entry is not one the renderer or the view makes; null when it is. */
function foreignReason(element: Element): string | null {
  const attributes = [...element.attributes].map((attribute) => attribute.name);
  switch (element.tagName) {
    case "PRE":
      return element.className === "msg-pre" && attributes.join() === "class" ? null : "pre";
    case "BUTTON":
      return element.className === "msg-expand-btn" ? null : "button";
    case "DIV":
      return DECORATION_CLASSES.has(element.className) && attributes.join() === "class" ? null : "div";
    case "SPAN": {
      if (attributes.some((name) => name !== "style")) return "span attribute " + attributes.join();
      const declarations = (element.getAttribute("style") ?? "").split(";").filter(Boolean);
      const odd = declarations.find((declaration) => !STYLE_DECLARATION.test(declaration));
      return odd === undefined ? null : "style " + odd;
    }
    default:
      return element.tagName;
  }
}

/** Every element in the output entries that output could have made, with the reason. */
function foreignElements(root: ParentNode): string[] {
  const found: string[] = [];
  for (const entry of root.querySelectorAll(".msg-output")) {
    for (const element of entry.querySelectorAll("*")) {
      const reason = foreignReason(element);
      if (reason !== null) found.push(`${reason}: ${element.outerHTML.slice(0, 80)}`);
    }
  }
  return found;
}

const PICTURES_AND_LINKS = "img, svg, a, image, video, audio";

/** Event-handler attributes, script-like addresses and script, frame or style elements anywhere in the page. */
function activeContent(root: Document): string[] {
  const found: string[] = [];
  for (const element of root.querySelectorAll("*")) {
    if (["SCRIPT", "IFRAME", "OBJECT", "EMBED", "BASE", "META", "LINK", "STYLE", "FORM", "TEMPLATE"].includes(element.tagName.toUpperCase())) {
      found.push(element.tagName);
    }
    for (const attribute of element.attributes) {
      if (attribute.name.startsWith("on") || /javascript:/i.test(attribute.value)) found.push(`${element.tagName}[${attribute.name}]`);
    }
  }
  return found;
}

function showTranscript(): HTMLElement {
  return render(
    <StoresProvider stores={{ tabManager: manager }}>
      <TerminalView tabId={tab.id} position={1} />
    </StoresProvider>,
  ).container;
}

async function shellPrints(chunk: string, completeAfter: boolean): Promise<void> {
  await act(async () => {
    handleOutput(manager.session(tab.id)!, chunk + "\r\n");
    await vi.advanceTimersByTimeAsync(FRAME_MS);
    if (completeAfter) await vi.advanceTimersByTimeAsync(MESSAGE_COMPLETION_MS);
  });
}

describe("hostile terminal output", () => {
  it("holds at least fifty payloads", () => {
    expect(HOSTILE_OUTPUT.length).toBeGreaterThanOrEqual(50);
  });

  it("spots an element that output markup would build, so the checks below can fail", () => {
    const probe = document.createElement("div");
    probe.innerHTML = `<div class="msg-output"><pre class="msg-pre">${HOSTILE_OUTPUT[2]}</pre></div>`;
    document.body.append(probe);
    expect(foreignElements(probe)).toEqual([expect.stringMatching(/^IMG: <img/)]);
    expect(activeContent(document)).toContain("IMG[onerror]");
    expect(probe.querySelectorAll(PICTURES_AND_LINKS).length).toBe(1);
    probe.remove();
  });

  it("shows every payload as text through the output pipeline, building no element and running nothing", { timeout: 60_000 }, async () => {
    const container = showTranscript();
    await act(async () => {
      await sendCommand(manager.session(tab.id)!, "cat hostile.txt");
    });
    // The shell echoes the command; its output starts on the line after.
    await shellPrints("cat hostile.txt", false);
    const viewPictures = document.querySelectorAll(PICTURES_AND_LINKS).length;
    for (const [index, payload] of HOSTILE_OUTPUT.entries()) {
      // Some payloads share a message with the ones before them and some start their own.
      await shellPrints(payload, index % 7 === 6);
    }
    await shellPrints("end of corpus", true);

    const outputs = container.querySelectorAll(".msg-output");
    expect(outputs.length).toBeGreaterThan(1);
    expect(container.textContent).toContain("end of corpus");
    // The markup arrived as text, not dropped: the page shows the tags it was sent.
    expect(container.textContent).toContain("<script>window.__pwned = 'script'</script>");
    expect(container.textContent).toContain("<img src=x onerror=\"window.__pwned='img'\">");
    expect(foreignElements(container)).toEqual([]);
    expect(activeContent(document)).toEqual([]);
    expect(document.querySelectorAll(PICTURES_AND_LINKS).length).toBe(viewPictures);
    for (const element of container.querySelectorAll("*")) element.dispatchEvent(new MouseEvent("click", { bubbles: true }));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(100);
    });
    expect((globalThis as Record<string, unknown>)[CANARY]).toBeUndefined();
  });

  it("shows a working-directory report that carries markup as text in the pane", async () => {
    const { container } = render(
      <StoresProvider stores={{ tabManager: manager }}>
        <TerminalGrid />
      </StoresProvider>,
    );
    const viewPictures = document.querySelectorAll(PICTURES_AND_LINKS).length;
    for (const payload of HOSTILE_OUTPUT.slice(0, 12)) {
      await act(async () => {
        handleOutput(manager.session(tab.id)!, `\x1b]7;file://host/tmp/${encodeURIComponent(payload)}\x07`);
        await vi.advanceTimersByTimeAsync(FRAME_MS);
      });
      expect(tab.cwd).toBe("/tmp/" + payload);
      expect(container.textContent).toContain("/tmp/" + payload);
    }
    expect(activeContent(document)).toEqual([]);
    expect(document.querySelectorAll(PICTURES_AND_LINKS).length).toBe(viewPictures);
  });
});
