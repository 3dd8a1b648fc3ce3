// Shared set-up for the dialog windows' tests: a fake native side holding the command and
// preference stores, fresh library and theme instances, and a record of every "library-changed"
// announcement together with what the commands file held on disk at that moment.
import { act, cleanup, render } from "@testing-library/react";
import type { ReactNode } from "react";
import { vi } from "vitest";
import { installFakeBridge, type FakeBridge } from "../../platform/fake-bridge";
import { CommandLibrary, type CommandFolder, type SavedCommand } from "../../state/library/command-library";
import { ContrastPreference } from "../../state/theme/contrast-preference";
import { saveAllStores } from "../../state/stores/stores";
import { ThemeStore, type ThemePreference } from "../../state/theme/theme-store";
import { StoresProvider } from "../bindings/stores-context";

export interface LibraryAnnouncement {
  commandsOnDisk: unknown;
  foldersOnDisk: unknown;
}

export interface DialogFixture {
  bridge: FakeBridge;
  library: CommandLibrary;
  themeStore: ThemeStore;
  announcements: LibraryAnnouncement[];
  render(view: ReactNode): void;
  dispose(): Promise<void>;
}

export interface DialogSeed {
  commands?: SavedCommand[];
  folders?: CommandFolder[];
  theme?: ThemePreference;
}

export function createDialogFixture(seed: DialogSeed = {}): DialogFixture {
  const bridge = installFakeBridge();
  // The local-storage migration has already run on this machine.
  vi.stubGlobal("localStorage", { getItem: () => "yes", setItem: () => {}, removeItem: () => {} });
  if (seed.commands) bridge.seedStore("commands.json", { version: 1, commands: seed.commands, folders: seed.folders ?? [] });
  if (seed.theme) bridge.seedStore("preferences.json", { version: 1, theme: seed.theme });

  const announcements: LibraryAnnouncement[] = [];
  bridge.answer("shell.events.emit", (args) => {
    if (args.event === "library-changed") {
      const disk = bridge.savedFile("commands.json");
      announcements.push({ commandsOnDisk: disk?.commands, foldersOnDisk: disk?.folders });
    }
    return null;
  });
  bridge.answer("open_url", () => null);

  const library = new CommandLibrary();
  const themeStore = new ThemeStore();
  const contrastPreference = new ContrastPreference();
  return {
    bridge,
    library,
    themeStore,
    announcements,
    render(view) {
      render(<StoresProvider stores={{ commandLibrary: library, themeStore, contrastPreference }}>{view}</StoresProvider>);
    },
    async dispose() {
      cleanup();
      await saveAllStores();
      bridge.uninstall();
      document.documentElement.removeAttribute("data-theme");
      vi.unstubAllGlobals();
    },
  };
}

/** Lets every pending answer of the fake native side, and what it sets off, run to the end. */
export function settle(): Promise<void> {
  return act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));
}

export function savedCommand(id: string, order: number, fields: Partial<SavedCommand> = {}): SavedCommand {
  return {
    id,
    name: `Command ${id}`,
    command: `run ${id}`,
    description: "",
    icon: "🚀",
    color: "#7FE3F0",
    pinned: false,
    folderId: null,
    order,
    ...fields,
  };
}
