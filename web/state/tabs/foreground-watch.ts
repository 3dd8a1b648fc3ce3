// Who is in front of a tab's shell. While a command runs, its screen is read on a timer for the
// agent rules, and the terminal is asked which program is in front and how it reads; before a
// send carries context, the terminal is asked who would read its lines.
import { getForegroundProcess } from "../../platform/commands";
import { watchCommand, noteProgram } from "../agent/agent-state-engine";
import { lineReaderOf, type LineReader } from "../agent/line-readers";
import { checkInput, watchInput } from "../terminal/input-watch";
import type { TabTerminal } from "../terminal/tab-terminal";
import { lastCommandText } from "./tab-records";
import type { TabSession } from "./tab-session";

/** The shell's marks say a command began: what runs in front is followed until it ends. */
export function followCommand(session: TabSession, terminal: TabTerminal): void {
  watchCommand(session, terminal);
  // Until the lookup answers, the command as typed names the program.
  noteProgram(session, terminal, null, lastCommandText(session.tab));
  watchInput(session, terminal);
  // The agent rules want the program's name from its first screen on.
  void checkInput(session, terminal);
}

/** Who reads the tab's terminal now, as the terminal tells it. */
export async function readerInFront(session: TabSession): Promise<LineReader> {
  const tab = session.tab;
  if (session.closed) return { kind: "unknown", name: "the program" };
  try {
    return lineReaderOf(await getForegroundProcess(tab.ptyId), tab.shellName);
  } catch {
    return { kind: "unknown", name: tab.program ?? "the program" };
  }
}
