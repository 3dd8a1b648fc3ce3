// Taking back the shells a reloaded page owned. The native side keeps a page's terminals
// running across a reload of its web view and closes those that nobody claims soon after,
// so a restored tab first looks for its old terminal and claims it before starting a new one.
import { listTerminals, resizeTerminal, type TerminalListing } from "../../platform/commands";
import { abbreviateHome } from "./working-directory";

/** The size every terminal starts with; claiming resizes to it, which changes nothing visible. */
export const CLAIM_COLUMNS = 80;
export const CLAIM_ROWS = 24;

export type LiveTerminals = ReadonlyMap<string, TerminalListing>;

/**
 * The live terminals by id. When the native side cannot say, none: the tabs then start new
 * shells, as after a restart.
 */
export async function findLiveTerminals(): Promise<LiveTerminals> {
  try {
    const terminals = await listTerminals();
    return new Map(terminals.map((terminal) => [terminal.id, terminal] as const));
  } catch (error) {
    console.warn("Failed to list live terminals:", error);
    return new Map();
  }
}

/**
 * The name of the shell program behind that terminal ("bash", "zsh", "fish"), from `live` when
 * it holds the terminal, else from a new listing; null when the native side cannot say.
 */
export async function shellNameOf(ptyId: string, live: LiveTerminals = new Map()): Promise<string | null> {
  let terminal = live.get(ptyId);
  if (!terminal) {
    try {
      terminal = (await listTerminals()).find((listed) => listed.id === ptyId);
    } catch {
      return null;
    }
  }
  return terminal?.shell || null;
}

export interface Reattached {
  ptyId: string;
  /** Where the shell is now; it may have moved since the record was saved. */
  cwd: string | null;
}

/**
 * Claims the saved terminal when it still lives. Null when there is none to claim, or when it
 * ended between the listing and the claim.
 */
export async function reattach(ptyId: string | undefined, live: LiveTerminals): Promise<Reattached | null> {
  if (ptyId === undefined) return null;
  const terminal = live.get(ptyId);
  if (!terminal) return null;
  try {
    await resizeTerminal(ptyId, CLAIM_COLUMNS, CLAIM_ROWS);
  } catch {
    return null;
  }
  return { ptyId, cwd: terminal.cwd === null ? null : abbreviateHome(terminal.cwd) };
}
