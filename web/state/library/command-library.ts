// The saved commands and their folders, kept in "commands.json". Every change replaces the
// `commands` and `folders` arrays, so a view notices a change by comparing array identity.
import { listenEvent } from "../../platform/events";
import { commandsStore, ensureVersion, migrateLocalStorage, saveNow, scheduleSave } from "../stores/stores";

export interface SavedCommand {
  id: string;
  name: string;
  command: string;
  description: string;
  icon: string;
  color: string;
  pinned: boolean;
  folderId: string | null;
  order: number;
}

export interface CommandFolder {
  id: string;
  name: string;
}

export type NewCommandFields = Pick<SavedCommand, "name" | "command" | "description" | "icon" | "color" | "pinned" | "folderId">;

export const DEFAULT_COMMAND_ICON = "⚡";
export const DEFAULT_COMMAND_COLOR = "#F995C1";

/** The icons the command editor offers; the first 27 are also the automatic tab emojis. */
export const COMMAND_ICONS: readonly string[] = Object.freeze([
  "💻", "🚀", "🔨", "🧪", "🐛", "✨", "🗄️", "🌐", "📋", "🌿", "📚", "🎨", "🤖", "📱", "🌍", "🐳",
  "📦", "🦀", "🐍", "🐹", "🎵", "🎬", "🔐", "⚡", "⭐", "🧹", "🍬", "🔥", "🎯", "🧠", "🛠️", "📊",
]);

type Preset = Omit<SavedCommand, "id">;

const preset = (order: number, name: string, command: string, description: string, icon: string, color: string, pinned: boolean): Preset => ({
  name, command, description, icon, color, pinned, folderId: null, order,
});

/** What an empty library is filled with. */
export const PRESET_COMMANDS: readonly Preset[] = Object.freeze([
  preset(0, "Claude", "claude", "Start Claude Code", "🤖", "#C4A8F5", true),
  preset(1, "Auto-approve", "claude --dangerously-skip-permissions", "Claude Code (skip permissions)", "⚡", "#FFCE85", true),
  preset(2, "Dev server", "npm run dev", "Start development server", "🚀", "#7FE3F0", true),
  preset(3, "Git pull", "git pull", "Pull latest changes", "⬇️", "#86E0B8", true),
  preset(4, "Git push", "git push", "Push commits to remote", "⬆️", "#F995C1", false),
  preset(5, "Git status", "git status", "Show working tree status", "📋", "#9CB8F5", false),
  preset(6, "Install", "npm install", "Install dependencies", "📦", "#FFB08E", false),
  preset(7, "Build", "npm run build", "Production build", "🔨", "#FF8FA3", false),
]);

function byOrder(a: SavedCommand, b: SavedCommand): number {
  return a.order - b.order;
}

/** Fills the fields an older or hand-edited record may lack, keeping every stored field. */
function normalizeCommand(stored: Record<string, unknown>, index: number): SavedCommand {
  return {
    ...(stored as unknown as SavedCommand),
    icon: (stored.icon as string | undefined) || DEFAULT_COMMAND_ICON,
    color: (stored.color as string | undefined) || DEFAULT_COMMAND_COLOR,
    pinned: (stored.pinned as boolean | undefined) ?? true,
    order: (stored.order as number | undefined) ?? index,
  };
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export class CommandLibrary {
  commands: SavedCommand[] = [];
  folders: CommandFolder[] = [];
  private readonly listeners = new Set<() => void>();
  /** The first load, which every `init` call answers with. */
  private started: Promise<void> | null = null;
  /** The latest write of the arrays to the store; writes run one after another, in order. */
  private pendingWrite: Promise<void> = Promise.resolve();

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  /** Loads the library once per page; every call settles when that one load has. */
  init(): Promise<void> {
    this.started ??= this.load();
    return this.started;
  }

  /** Reads the store again, to show what another window has just written. */
  reload(): Promise<void> {
    return this.load();
  }

  /** Reloads whenever another window announces "library-changed"; returns the unsubscribe function. */
  followLibraryChanges(): () => void {
    return listenEvent("library-changed", () => void this.reload());
  }

  addCommand(fields: NewCommandFields): SavedCommand {
    const command: SavedCommand = { ...fields, id: crypto.randomUUID(), order: this.commands.length };
    this.commands.push(command);
    this.changed();
    return command;
  }

  /** Replaces the record with the same id as a whole; an unknown id changes nothing. */
  updateCommand(command: SavedCommand): void {
    const index = this.commands.findIndex((existing) => existing.id === command.id);
    if (index < 0) return;
    this.commands[index] = command;
    this.changed();
  }

  /** Removes the record; the others keep their order values, gaps and all. */
  deleteCommand(id: string): void {
    this.commands = this.commands.filter((command) => command.id !== id);
    this.changed();
  }

  togglePin(id: string): void {
    const command = this.commands.find((existing) => existing.id === id);
    if (!command) return;
    command.pinned = !command.pinned;
    this.changed();
  }

  /**
   * Gives the record a new order and renumbers all from 0. The sort is stable, so a record given
   * another's order lands after it when it stood behind it, and before it when it stood ahead.
   */
  reorderCommand(id: string, order: number): void {
    const command = this.commands.find((existing) => existing.id === id);
    if (!command) return;
    command.order = order;
    this.commands.sort(byOrder);
    this.commands.forEach((each, position) => {
      each.order = position;
    });
    this.changed();
  }

  addFolder(name: string): CommandFolder {
    const folder: CommandFolder = { id: crypto.randomUUID(), name };
    this.folders.push(folder);
    this.changed();
    return folder;
  }

  /** The commands of a folder (null: those in none), by order. A record without `folderId` matches neither. */
  commandsIn(folderId: string | null): SavedCommand[] {
    return this.commands.filter((command) => command.folderId === folderId).sort(byOrder);
  }

  pinnedCommands(): SavedCommand[] {
    return this.commands.filter((command) => command.pinned === true).sort(byOrder);
  }

  private async load(): Promise<void> {
    await migrateLocalStorage();
    await ensureVersion(commandsStore);
    const storedCommands = await commandsStore.get("commands");
    const storedFolders = await commandsStore.get("folders");
    const commands: SavedCommand[] = [];
    if (Array.isArray(storedCommands)) {
      storedCommands.forEach((stored: unknown, index) => {
        if (isRecord(stored)) commands.push(normalizeCommand(stored, index));
      });
    }
    this.commands = commands;
    this.folders = Array.isArray(storedFolders) ? (storedFolders as CommandFolder[]) : [];
    if (this.commands.length === 0) {
      this.commands = PRESET_COMMANDS.map((entry) => ({ ...entry, id: crypto.randomUUID() }));
      this.persist();
    }
    this.notify();
  }

  private changed(): void {
    this.persist();
    this.notify();
  }

  /** Writes both arrays and asks for a debounced save; `saveNow` is how a caller waits for it. */
  private persist(): void {
    const commands = this.commands;
    const folders = this.folders;
    const previous = this.pendingWrite;
    this.pendingWrite = (async () => {
      await previous;
      try {
        await commandsStore.set("commands", commands);
        await commandsStore.set("folders", folders);
        scheduleSave(commandsStore);
      } catch (error) {
        console.warn("Command persist failed", error);
      }
    })();
  }

  /**
   * Puts every change made so far on disk now, for a window that announces the change to the
   * others and closes before a debounced save would run.
   */
  async saveNow(): Promise<void> {
    await this.pendingWrite;
    await saveNow(commandsStore);
  }

  private notify(): void {
    this.commands = [...this.commands];
    this.folders = [...this.folders];
    for (const listener of [...this.listeners]) listener();
  }
}

/** This page's library. */
export const commandLibrary = new CommandLibrary();
