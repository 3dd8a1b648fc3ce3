// What the composer recalls with Up, Down and Ctrl+R: the tab's own commands, newest first, then
// the shell's history; each text once, at its newest place.
import type { TabMessage } from "../tabs/tab-records";

/**
 * The commands the tab ran, newest first, each once. A command typed with a leading space is
 * left out, as bash's `HISTCONTROL=ignorespace` leaves it out of the shell's history: that is
 * how a secret is kept off the screen and out of reach of the next key press.
 */
export function sentCommands(messages: readonly TabMessage[]): string[] {
  const commands: string[] = [];
  for (let index = messages.length - 1; index >= 0; index--) {
    const message = messages[index]!;
    if (message.kind !== "command" || /^\s/.test(message.text)) continue;
    commands.push(message.text);
  }
  return distinctRecall(commands, []);
}

/** The tab's commands, then the shell's history entries, each text once at its first place. */
export function distinctRecall(tabCommands: readonly string[], shellHistory: readonly string[]): string[] {
  const seen = new Set<string>();
  const entries: string[] = [];
  for (const text of [...tabCommands, ...shellHistory]) {
    const key = text.trim();
    if (key === "" || seen.has(key)) continue;
    seen.add(key);
    entries.push(text.trimEnd());
  }
  return entries;
}

/** The entries that contain the query, whatever their case. */
export function matchingRecall(entries: readonly string[], query: string): string[] {
  const wanted = query.toLowerCase();
  return entries.filter((entry) => entry.toLowerCase().includes(wanted));
}

/**
 * A walk through the recall list from the draft the user was writing: `older` goes back one
 * entry, `newer` forward, and past the newest entry the draft comes back as it was.
 */
export class RecallWalk {
  /** -1 while the draft shows. */
  private position = -1;

  constructor(
    private readonly entries: readonly string[],
    private readonly draft: string,
  ) {}

  /** What the composer shows now. */
  get shown(): string {
    return this.position < 0 ? this.draft : this.entries[this.position]!;
  }

  /** Whether `older` has an entry to go to. */
  get atOldest(): boolean {
    return this.position >= this.entries.length - 1;
  }

  /** The next older entry; nothing at the oldest, where the walk stays. */
  older(): string | null {
    if (this.atOldest) return null;
    this.position += 1;
    return this.shown;
  }

  /** The next newer entry, or the draft after the newest; nothing while the draft shows. */
  newer(): string | null {
    if (this.position < 0) return null;
    this.position -= 1;
    return this.shown;
  }
}
