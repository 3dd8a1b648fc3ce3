// @vitest-environment jsdom
import { act, fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { SavedCommand } from "../../state/library/command-library";
import { createDialogFixture, settle, type DialogFixture } from "./dialog.fixture";
import { NewCommandView } from "./new-command-view";

let fixture: DialogFixture;

afterEach(async () => {
  await fixture.dispose();
});

async function openNewCommand(cmd = "") {
  fixture = createDialogFixture();
  fixture.render(<NewCommandView cmd={cmd} />);
  await settle();
  return {
    name: screen.getByPlaceholderText("Name (e.g. Deploy)") as HTMLInputElement,
    command: screen.getByPlaceholderText("Command (e.g. npm run deploy)") as HTMLInputElement,
    description: screen.getByPlaceholderText("Description (optional)") as HTMLInputElement,
    create: screen.getByRole("button", { name: "Create" }) as HTMLButtonElement,
    iconButton: screen.getByTitle("Pick icon"),
  };
}

const popover = () => document.querySelector(".cmdsheet-emoji-popover");
const swatch = (color: string) => screen.getByRole("button", { name: color }) as HTMLButtonElement;
const preview = () => document.querySelector(".quickchip-preview") as HTMLButtonElement;

function rgb(hex: string): string {
  const value = Number.parseInt(hex.slice(1), 16);
  return `rgb(${value >> 16}, ${(value >> 8) & 255}, ${value & 255})`;
}

describe("new command window", () => {
  it("starts from the composer's draft with the default icon, colour and quick-action flag", async () => {
    const fields = await openNewCommand("git log --oneline");
    expect(fields.command.value).toBe("git log --oneline");
    expect(fields.name.value).toBe("");
    expect(document.activeElement).toBe(fields.name);
    expect(fields.iconButton.textContent).toBe("⚡");
    expect([...document.querySelectorAll(".cmdsheet-color-swatch.selected")]).toEqual([swatch("#F995C1")]);
    expect((screen.getByRole("checkbox") as HTMLInputElement).checked).toBe(true);
    expect(preview().textContent).toBe("⚡Name");
    expect(preview().disabled).toBe(true);
  });

  it.each([
    { fields: "blanks only in the name", name: "   ", command: "npm run deploy", disabled: true },
    { fields: "blanks only in the command", name: "Deploy", command: "  ", disabled: true },
    { fields: "both filled", name: "Deploy", command: "npm run deploy", disabled: false },
  ])("with $fields, Create is disabled: $disabled", async ({ name, command, disabled }) => {
    const fields = await openNewCommand();
    fireEvent.change(fields.name, { target: { value: name } });
    fireEvent.change(fields.command, { target: { value: command } });
    expect(fields.create.disabled).toBe(disabled);
  });

  it("saves the trimmed fields, puts them on disk before announcing the change, then closes", async () => {
    const fields = await openNewCommand("  npm run deploy ");
    fireEvent.change(fields.name, { target: { value: "  Deploy  " } });
    fireEvent.change(fields.description, { target: { value: " Ship it " } });
    fireEvent.click(fields.iconButton);
    fireEvent.click(screen.getByRole("button", { name: "🚀" }));
    fireEvent.click(swatch("#86E0B8"));
    fireEvent.click(screen.getByRole("checkbox"));
    expect(preview().textContent).toBe("🚀Deploy");

    fireEvent.click(fields.create);
    fireEvent.click(fields.create);
    await settle();

    const added = fixture.library.commands.filter((command) => command.name === "Deploy");
    expect(added).toEqual([
      {
        id: expect.any(String),
        name: "Deploy",
        command: "npm run deploy",
        description: "Ship it",
        icon: "🚀",
        color: "#86E0B8",
        pinned: false,
        folderId: null,
        order: 8,
      },
    ]);
    expect(fixture.announcements).toHaveLength(1);
    expect(fixture.announcements[0]!.commandsOnDisk as SavedCommand[]).toContainEqual(added[0]);
    expect(fixture.bridge.closeCount).toBe(1);
  });

  it("closes without writing anything on Cancel", async () => {
    await openNewCommand("make");
    fireEvent.change(screen.getByPlaceholderText("Name (e.g. Deploy)"), { target: { value: "Make" } });
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await settle();
    expect(fixture.bridge.closeCount).toBe(1);
    expect(fixture.announcements).toEqual([]);
    expect(fixture.library.commands.some((command) => command.name === "Make")).toBe(false);
  });
});

describe("icon picker", () => {
  it("offers the 32 icons, marks the current one and closes when one is chosen", async () => {
    const { iconButton } = await openNewCommand();
    fireEvent.click(iconButton);
    const options = [...document.querySelectorAll(".cmdsheet-emoji-option")];
    expect(options).toHaveLength(32);
    expect(options.filter((option) => option.classList.contains("selected")).map((option) => option.textContent)).toEqual(["⚡"]);
    fireEvent.click(screen.getByRole("button", { name: "🐳" }));
    expect(popover()).toBeNull();
    expect(iconButton.textContent).toBe("🐳");
  });

  it("lets the first Escape close only the popover and the second cancel the window", async () => {
    const { iconButton } = await openNewCommand();
    fireEvent.click(iconButton);
    fireEvent.keyDown(window, { key: "Escape" });
    await settle();
    expect(popover()).toBeNull();
    expect(fixture.bridge.closeCount).toBe(0);
    fireEvent.keyDown(window, { key: "Escape" });
    await settle();
    expect(fixture.bridge.closeCount).toBe(1);
  });

  it("closes the popover on a mouse press outside the picker, not on one inside it", async () => {
    const { iconButton, name } = await openNewCommand();
    fireEvent.click(iconButton);
    fireEvent.mouseDown(popover()!);
    expect(popover()).not.toBeNull();
    fireEvent.mouseDown(name);
    expect(popover()).toBeNull();
  });

  it("opens and closes the popover from its button", async () => {
    const { iconButton } = await openNewCommand();
    fireEvent.click(iconButton);
    expect(popover()).not.toBeNull();
    fireEvent.mouseDown(iconButton);
    fireEvent.click(iconButton);
    expect(popover()).toBeNull();
  });
});

describe("colours under the light theme", () => {
  it("draws swatches and preview in the darker variants but stores the palette colour", async () => {
    const fields = await openNewCommand("npm test");
    expect(swatch("#F995C1").style.backgroundColor).toBe(rgb("#F995C1"));
    act(() => fixture.themeStore.setTheme("light"));
    expect(swatch("#F995C1").style.backgroundColor).toBe(rgb("#A8436B"));
    expect(preview().style.color).toBe(rgb("#A8436B"));

    fireEvent.click(swatch("#9CB8F5"));
    expect(preview().style.color).toBe(rgb("#3A58AE"));
    fireEvent.change(fields.name, { target: { value: "Test" } });
    fireEvent.click(fields.create);
    await settle();
    expect(fixture.library.commands.find((command) => command.name === "Test")?.color).toBe("#9CB8F5");
  });
});
