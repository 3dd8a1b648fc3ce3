// @vitest-environment jsdom
import { fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { createDialogFixture, savedCommand, settle, type DialogFixture } from "./dialog.fixture";
import { NewFolderView } from "./new-folder-view";

let fixture: DialogFixture;

afterEach(async () => {
  await fixture.dispose();
});

const existing = { id: "folder-old", name: "Old" };

async function openNewFolder() {
  fixture = createDialogFixture({ commands: [savedCommand("cmd-a", 0)], folders: [existing] });
  fixture.render(<NewFolderView />);
  await settle();
  return {
    field: screen.getByPlaceholderText("Folder name") as HTMLInputElement,
    create: screen.getByRole("button", { name: "Create" }) as HTMLButtonElement,
  };
}

describe("new folder window", () => {
  it("focuses the name field and keeps Create disabled while the name is blank", async () => {
    const { field, create } = await openNewFolder();
    expect(document.activeElement).toBe(field);
    expect(create.disabled).toBe(true);
    fireEvent.change(field, { target: { value: "   " } });
    expect(create.disabled).toBe(true);
    fireEvent.keyDown(field, { key: "Enter" });
    await settle();
    expect(fixture.library.folders).toEqual([existing]);
    expect(fixture.bridge.closeCount).toBe(0);
  });

  it.each([
    ["Enter in the field", () => fireEvent.keyDown(screen.getByPlaceholderText("Folder name"), { key: "Enter" })],
    ["the Create button", () => fireEvent.click(screen.getByRole("button", { name: "Create" }))],
  ])("creates the trimmed folder with %s, on disk before announcing it, then closes", async (_way, submit) => {
    const { field } = await openNewFolder();
    fireEvent.change(field, { target: { value: "  Deploys " } });
    submit();
    await settle();
    const folders = [existing, { id: expect.any(String), name: "Deploys" }];
    expect(fixture.library.folders).toEqual(folders);
    expect(fixture.announcements).toEqual([{ commandsOnDisk: [savedCommand("cmd-a", 0)], foldersOnDisk: folders }]);
    expect(fixture.bridge.closeCount).toBe(1);
  });

  it.each([
    ["Escape", () => fireEvent.keyDown(window, { key: "Escape" })],
    ["Cancel", () => fireEvent.click(screen.getByRole("button", { name: "Cancel" }))],
  ])("closes without a folder on %s", async (_way, dismiss) => {
    const { field } = await openNewFolder();
    fireEvent.change(field, { target: { value: "Unsaved" } });
    dismiss();
    await settle();
    expect(fixture.bridge.closeCount).toBe(1);
    expect(fixture.library.folders).toEqual([existing]);
    expect(fixture.announcements).toEqual([]);
  });
});
