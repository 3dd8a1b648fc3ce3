// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { closeMainWindow, openMainWindow, type TabManagerFixture } from "../../state/tabs/tab-manager.fixture";
import type { TabManager } from "../../state/tabs/tab-manager";
import type { Tab } from "../../state/tabs/tab-records";
import { StoresProvider } from "../bindings/stores-context";
import { AttachmentChips } from "./attachment-chips";
import { attachFiles, attachTerminalsTo } from "../../state/attachments/attachments";

let fixture: TabManagerFixture;
let manager: TabManager;
let current: Tab;

const FILES: Record<string, { name: string; path: string; size_bytes: number; extension: string }> = {
  "notes.md": { name: "notes.md", path: "/home/ann/notes.md", size_bytes: 1536, extension: "md" },
  Makefile: { name: "Makefile", path: "/home/ann/project/Makefile", size_bytes: 512, extension: "" },
};

beforeEach(async () => {
  ({ fixture, manager, tab: current } = await openMainWindow((f) => {
    f.bridge.answer("stat_file", (args) => FILES[String(args.path)]);
  }));
});

afterEach(() => {
  cleanup();
  closeMainWindow(fixture);
});

function showChips(): void {
  render(
    <StoresProvider stores={{ tabManager: manager }}>
      <AttachmentChips tabId={current.id} />
    </StoresProvider>,
  );
}

function chipNamed(name: string): HTMLElement {
  return screen.getByText(name).closest(".attach-chip") as HTMLElement;
}

describe("AttachmentChips", () => {
  it("draws nothing without attachments or for a tab that is gone", () => {
    const { container } = render(
      <StoresProvider stores={{ tabManager: manager }}>
        <AttachmentChips tabId={current.id} />
        <AttachmentChips tabId="gone" />
      </StoresProvider>,
    );
    expect(container.innerHTML).toBe("");
  });

  it("shows a file with its extension tag, and one without an extension with none", async () => {
    showChips();
    await act(() => attachFiles(manager.session(current.id)!, ["notes.md", "Makefile"]));
    const notes = chipNamed("notes.md");
    expect(notes.className).toBe("attach-chip attach-chip-file");
    expect(notes.style.getPropertyValue("--chip-color")).toBe("var(--rose)");
    expect(notes.querySelector(".attach-chip-header")?.textContent).toBe("FILE📝notes.md.md1.5K×");
    const makefile = chipNamed("Makefile");
    expect(makefile.querySelector(".attach-chip-ext")).toBeNull();
    expect(makefile.querySelector(".attach-chip-size")?.textContent).toBe("512B");
  });

  it("expands a file chip to its full path and folds it again on a header click", async () => {
    showChips();
    await act(() => attachFiles(manager.session(current.id)!, ["Makefile"]));
    fireEvent.click(screen.getByText("Makefile"));
    const chip = chipNamed("Makefile");
    expect(chip.className).toBe("attach-chip attach-chip-file expanded");
    expect(chip.querySelector(".attach-chip-content.attach-chip-file-path code")?.textContent).toBe(
      "/home/ann/project/Makefile",
    );
    fireEvent.click(chip.querySelector(".attach-chip-header")!);
    expect(chipNamed("Makefile").querySelector(".attach-chip-content")).toBeNull();
  });

  it("shows a terminal capture in the source tab's colour and expands to the captured text", async () => {
    const api = (await manager.createTab("api"))!;
    showChips();
    act(() => attachTerminalsTo(manager.session(current.id)!, [api]));
    const chip = chipNamed("api");
    expect(chip.className).toBe("attach-chip");
    expect(chip.style.getPropertyValue("--chip-color")).toBe(api.color);
    expect(chip.querySelector(".attach-chip-kind")?.textContent).toBe("TERM");
    expect(chip.querySelector(".attach-chip-emoji")?.textContent).toBe(api.emoji);
    fireEvent.click(chip.querySelector(".attach-chip-header")!);
    const capture = current.attachments[0]!.kind === "terminal" ? current.attachments[0]!.content : "";
    expect(chipNamed("api").querySelector(".attach-chip-content pre")?.textContent).toBe(capture);
    expect(capture).toContain("_(no output)_");
  });

  it("removes only the clicked attachment, without toggling it first", async () => {
    showChips();
    await act(() => attachFiles(manager.session(current.id)!, ["notes.md", "Makefile"]));
    const version = manager.getTabVersion(current.id);
    fireEvent.click(chipNamed("notes.md").querySelector("button.attach-chip-remove[title='Remove attachment']")!);
    expect(screen.queryByText("notes.md")).toBeNull();
    expect(current.attachments.map((attachment) => attachment.name)).toEqual(["Makefile"]);
    // One change: the removal alone, no expand toggle from the header underneath.
    expect(manager.getTabVersion(current.id)).toBe(version + 1);
  });

  it("disappears when the last attachment is removed", async () => {
    showChips();
    await act(() => attachFiles(manager.session(current.id)!, ["Makefile"]));
    fireEvent.click(screen.getByTitle("Remove attachment"));
    expect(document.querySelector(".attach-chips")).toBeNull();
  });
});
