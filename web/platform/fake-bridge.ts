// An in-memory stand-in for the native side, for unit tests: records every call, answers the
// program's commands as a test tells it to, and implements the shell facilities (stores, event
// bus, windows, dialog) in memory.
import { setTransport, type BridgeTransport } from "./bridge";
import type { ForegroundProcess, TerminalInput, TerminalListing } from "./commands";
import type { WindowOptions } from "./windows";

export interface RecordedCall {
  cmd: string;
  args: Record<string, unknown>;
}

/** Answers one command: return the result, or throw (an Error or a string) to answer with an error. */
export type FakeHandler = (args: Record<string, unknown>) => unknown;

type Deliver = (event: string, payload: unknown) => void;

// Values cross the real bridge as JSON, so the fake copies them the same way: a test cannot
// pass a live object through it, and undefined members vanish as they would.
function jsonCopy<T>(value: T): T {
  return value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T);
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

class FakeStoreFile {
  readonly memory = new Map<string, unknown>();
  /** What the last successful save wrote, as the file would hold it. */
  disk: Record<string, unknown> | null = null;
  saveCount = 0;
  failure: string | null = null;
}

export class FakeBridge implements BridgeTransport {
  readonly calls: RecordedCall[] = [];
  /** Label answered by shell.window.current. */
  windowLabel = "main";
  /** Answer of shell.dialog.open: null for a cancelled dialog, or the chosen path(s). */
  dialogAnswer: string | string[] | null = null;
  /** Windows opened through shell.window.create, by label, with their options. */
  readonly windows = new Map<string, WindowOptions>();
  /** Labels passed to shell.window.focus, in order. */
  readonly focused: string[] = [];
  /** How many times the page called shell.window.close. */
  closeCount = 0;
  /** How many times the page called shell.app.quit. */
  quitCount = 0;
  /** Answer of list_terminals, unless a test answers it itself. */
  terminals: TerminalListing[] = [];
  /** How many times the page called shell.window.ready. */
  readyCount = 0;
  /** Answers of get_foreground_process by terminal id; null (the shell in front) for others. */
  readonly foregroundProcesses = new Map<string, ForegroundProcess>();
  /** Answers of get_terminal_input by terminal id; a program busy elsewhere for others. */
  readonly terminalInputs = new Map<string, TerminalInput>();
  /** Bytes acknowledged through ack_output so far, by terminal id. */
  readonly acknowledgedBytes = new Map<string, number>();

  private readonly handlers = new Map<string, FakeHandler>();
  private readonly delivers = new Set<Deliver>();
  private readonly stores = new Map<string, FakeStoreFile>();
  private uninstallTransport: (() => void) | null = null;

  /** Makes this fake the page's transport; `uninstall` puts the previous one back. */
  install(): this {
    this.uninstallTransport = setTransport(this);
    return this;
  }

  uninstall(): void {
    this.uninstallTransport?.();
    this.uninstallTransport = null;
  }

  /** Sets how a command is answered. Unanswered commands fail with an error naming them. */
  answer(cmd: string, handler: FakeHandler): this {
    this.handlers.set(cmd, handler);
    return this;
  }

  /** The recorded calls of one command, oldest first. */
  callsOf(cmd: string): Record<string, unknown>[] {
    return this.calls.filter((call) => call.cmd === cmd).map((call) => call.args);
  }

  /** Delivers an event to this page, as the native side or another window would. */
  emit(event: string, payload: unknown = null): void {
    const copy = jsonCopy(payload);
    for (const deliver of [...this.delivers]) deliver(event, copy);
  }

  // --- key-value stores ---

  /** The in-memory value of a key, or undefined. */
  storeValue(file: string, key: string): unknown {
    return jsonCopy(this.store(file).memory.get(key));
  }

  /** Puts a value into a store as if it had been read from its file. */
  seedStore(file: string, entries: Record<string, unknown>): void {
    const store = this.store(file);
    for (const [key, value] of Object.entries(entries)) store.memory.set(key, jsonCopy(value));
  }

  /** The content of a store's file after its last successful save, or null before one. */
  savedFile(file: string): Record<string, unknown> | null {
    return jsonCopy(this.store(file).disk);
  }

  /** Successful and failed saves of a store so far. */
  saveCount(file: string): number {
    return this.store(file).saveCount;
  }

  /** Makes every later save of a store fail with the text, until called with null. */
  failSaves(file: string, text: string | null): void {
    this.store(file).failure = text;
  }

  // --- transport ---

  post(cmd: string, args: Record<string, unknown>): Promise<unknown> {
    const copied = jsonCopy(args) ?? {};
    this.calls.push({ cmd, args: copied });
    return new Promise((resolve) => {
      queueMicrotask(() => {
        try {
          const result = this.run(cmd, copied);
          if (result instanceof Promise) {
            result.then(
              (value) => resolve({ ok: jsonCopy(value) ?? null }),
              (error: unknown) => resolve({ err: errorText(error) }),
            );
          } else {
            resolve({ ok: jsonCopy(result) ?? null });
          }
        } catch (error) {
          resolve({ err: errorText(error) });
        }
      });
    });
  }

  subscribe(deliver: Deliver): () => void {
    this.delivers.add(deliver);
    return () => this.delivers.delete(deliver);
  }

  private store(file: string): FakeStoreFile {
    let store = this.stores.get(file);
    if (!store) {
      store = new FakeStoreFile();
      this.stores.set(file, store);
    }
    return store;
  }

  private run(cmd: string, args: Record<string, unknown>): unknown {
    const handler = this.handlers.get(cmd);
    if (handler) return handler(args);
    switch (cmd) {
      case "shell.events.emit":
        this.emit(String(args.event), args.payload ?? null);
        return null;
      case "shell.store.get": {
        const store = this.store(String(args.file));
        const key = String(args.key);
        return store.memory.has(key) ? { exists: true, value: store.memory.get(key) } : { exists: false };
      }
      case "shell.store.set":
        this.store(String(args.file)).memory.set(String(args.key), args.value ?? null);
        return null;
      case "shell.store.delete":
        this.store(String(args.file)).memory.delete(String(args.key));
        return null;
      case "shell.store.keys":
        return [...this.store(String(args.file)).memory.keys()];
      case "shell.store.save": {
        const store = this.store(String(args.file));
        store.saveCount += 1;
        if (store.failure !== null) throw new Error(store.failure);
        store.disk = Object.fromEntries(store.memory);
        return null;
      }
      case "shell.window.current":
        return this.windowLabel;
      case "shell.window.create": {
        const options = args as unknown as WindowOptions;
        if (this.windows.has(options.label)) throw new Error(`a window labelled "${options.label}" already exists`);
        this.windows.set(options.label, options);
        return null;
      }
      case "shell.window.exists":
        return this.windows.has(String(args.label)) || args.label === this.windowLabel;
      case "shell.window.focus":
        if (!this.windows.has(String(args.label)) && args.label !== this.windowLabel) {
          throw new Error(`no window labelled "${String(args.label)}"`);
        }
        this.focused.push(String(args.label));
        return null;
      case "shell.window.close":
        this.closeCount += 1;
        return null;
      case "shell.window.ready":
        this.readyCount += 1;
        return null;
      case "shell.window.startDragging":
      case "shell.window.toggleMaximize":
      case "shell.window.holdClose":
      case "shell.app.holdQuit":
      case "shell.theme.set":
        return null;
      case "shell.app.quit":
        this.quitCount += 1;
        return null;
      case "shell.dialog.open":
        return this.dialogAnswer;
      case "list_terminals":
        return this.terminals;
      case "get_foreground_process":
        return this.foregroundProcesses.get(String(args.id)) ?? null;
      case "get_terminal_input":
        return this.terminalInputs.get(String(args.id)) ?? { reading: false, echo: true, canonical: true };
      case "ack_output": {
        const id = String(args.id);
        this.acknowledgedBytes.set(id, (this.acknowledgedBytes.get(id) ?? 0) + Number(args.bytes));
        return null;
      }
      default:
        throw new Error(`fake bridge has no answer for ${cmd}`);
    }
  }
}

/** Creates a fake and installs it as the page's transport. Call `uninstall` when the test ends. */
export function installFakeBridge(): FakeBridge {
  return new FakeBridge().install();
}
