// @vitest-environment jsdom
import { fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { createDialogFixture, savedCommand, settle, type DialogFixture } from "./dialog.fixture";
import { EditCommandView } from "./edit-command-view";

let fixture: DialogFixture;

afterEach(async () => {
  await fixture.dispose();
});

const folder = { id: "folder-ops", name: "Ops" };
const deploy = savedCommand("cmd-deploy", 4, {
  name: "Deploy",
  command: "make deploy",
  description: "Ship",
  icon: "🚀",
  color: "#FFB08E",
  pinned: true,
  folderId: folder.id,
});

function openEditor(id: string) {
  fixture = createDialogFixture({ commands: [savedCommand("cmd-a", 0), deploy], folders: [folder] });
  fixture.render(<EditCommandView id={id} />);
}

describe("edit command window", () => {
  it("shows nothing until the library has loaded, then the command's values", async () => {
    openEditor(deploy.id);
    expect(document.body.textContent).toBe("");
    await settle();
    expect(screen.getByRole("heading").textContent).toBe("Edit Command");
    expect((screen.getByPlaceholderText("Name (e.g. Deploy)") as HTMLInputElement).value).toBe("Deploy");
    expect((screen.getByPlaceholderText("Command (e.g. npm run deploy)") as HTMLInputElement).value).toBe("make deploy");
    expect((screen.getByPlaceholderText("Description (optional)") as HTMLInputElement).value).toBe("Ship");
    expect(screen.getByTitle("Pick icon").textContent).toBe("🚀");
    expect(document.querySelector(".cmdsheet-color-swatch.selected")?.getAttribute("aria-label")).toBe("#FFB08E");
    expect((screen.getByRole("checkbox") as HTMLInputElement).checked).toBe(true);
  });

  it("saves the edits over the record, keeping its id, order and folder, then announces and closes", async () => {
    openEditor(deploy.id);
    await settle();
    fireEvent.change(screen.getByPlaceholderText("Name (e.g. Deploy)"), { target: { value: " Deploy prod " } });
    fireEvent.click(screen.getByRole("checkbox"));
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await settle();

    const expected = { ...deploy, name: "Deploy prod", pinned: false };
    expect(fixture.library.commands.map((command) => command.id)).toEqual(["cmd-a", deploy.id]);
    expect(fixture.library.commands[1]).toEqual(expected);
    expect(fixture.announcements).toEqual([{ commandsOnDisk: [savedCommand("cmd-a", 0), expected], foldersOnDisk: [folder] }]);
    expect(fixture.bridge.closeCount).toBe(1);
  });

  it("says the command was not found when no saved command has the id", async () => {
    openEditor("cmd-gone");
    await settle();
    expect(screen.getByText("Command not found").tagName).toBe("P");
    expect(screen.queryByRole("button")).toBeNull();
    expect(screen.queryByRole("textbox")).toBeNull();
  });
});
