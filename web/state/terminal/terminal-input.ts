// How a send is written to a terminal: to the shell's own prompt as a command line, to a program
// in front (an agent, a REPL) as a person's typing arrives there.
import { hasActingControls, withoutControls } from "./control-characters";
import type { Scheduler } from "../shared/scheduler";

const PASTE_START = "\x1b[200~";
const PASTE_END = "\x1b[201~";

/** The key Enter sends. In raw mode a line feed is Ctrl+J, which agents take as a new line. */
export const ENTER = "\r";

/**
 * How long the program has been quiet, after it showed that it took the text, before the Enter
 * follows. Programs that tell a paste from typing by its speed take a carriage return that
 * arrives with the text, or just after it, as part of the paste (a new line in their input box),
 * bracketed or not; a person's Enter comes a moment after the text has shown.
 */
export const ENTER_PAUSE_MS = 60;
/** The longest the Enter waits for a program that shows nothing of what it was sent. */
export const ENTER_WAIT_LIMIT_MS = 500;
const WAIT_STEP_MS = 10;

export interface TerminalWriter {
  write(data: string): Promise<void>;
  scheduler: Scheduler;
  /** The terminal's output chunks so far: a program's redraw tells that the text was taken. */
  outputChunks(): number;
}

/**
 * Text as one bracketed paste. Markers inside it would end the paste early and hand the rest to
 * the program as keys; removing them once can join two halves into a new marker, so they are
 * removed until none is left.
 */
export function asPaste(text: string): string {
  let inner = text;
  while (inner.includes(PASTE_START) || inner.includes(PASTE_END)) {
    inner = inner.replaceAll(PASTE_START, "").replaceAll(PASTE_END, "");
  }
  return PASTE_START + inner + PASTE_END;
}

// Line breaks and tabs too: in a paste they are text, typed they are keys (a tab completes).
const ANY_CONTROL = /[\x00-\x1f\x7f-\x9f]/;

/** What a send writes, and whether control characters had to be left out of it. */
export interface WrittenInput {
  data: string;
  controlsLeftOut: boolean;
}

/**
 * The text as it may go to the terminal: as one paste where the program asked for bracketed
 * paste and the text holds line breaks or control characters, so that they arrive as text, not
 * as keys; else without its control characters, which would act as keys (Ctrl+U erasing what
 * came before, an arrow key moving where the rest goes).
 */
function safeInput(text: string, bracketedPaste: boolean): { text: string; pasted: boolean; controlsLeftOut: boolean } {
  if (bracketedPaste && ANY_CONTROL.test(text)) return { text: asPaste(text), pasted: true, controlsLeftOut: false };
  const acting = hasActingControls(text);
  return { text: acting ? withoutControls(text) : text, pasted: false, controlsLeftOut: acting };
}

/**
 * A command line for the shell's prompt, in one write. Several lines go as one bracketed paste
 * when the shell has asked for that, so that the line editor takes them as one input; the
 * carriage return then runs them.
 */
export function commandLineInput(data: string, bracketedPaste: boolean): WrittenInput {
  const input = safeInput(data, bracketedPaste);
  return { data: input.text + (input.pasted ? ENTER : "\n"), controlsLeftOut: input.controlsLeftOut };
}

/**
 * Text for a program in front, written as it would be typed: one line of plain characters as
 * keys, since they can only type themselves (and a program's menu takes a typed "1", not a
 * pasted one); anything else as one paste where the program asked for bracketed paste. Then,
 * once the program has taken the text, the Enter in a write of its own.
 */
export async function typeToProgram(writer: TerminalWriter, text: string, bracketedPaste: boolean): Promise<WrittenInput> {
  const before = writer.outputChunks();
  const input = safeInput(text, bracketedPaste);
  await writer.write(input.text);
  await untilTaken(writer, before);
  await writer.write(ENTER);
  return { data: input.text, controlsLeftOut: input.controlsLeftOut };
}

/** Waits until the program has answered the text (its echo or redraw) and gone quiet since. */
async function untilTaken(writer: TerminalWriter, before: number): Promise<void> {
  let seen = before;
  let quietMs = 0;
  for (let waitedMs = 0; waitedMs < ENTER_WAIT_LIMIT_MS; waitedMs += WAIT_STEP_MS) {
    await new Promise<void>((resume) => writer.scheduler.setTimeout(resume, WAIT_STEP_MS));
    const chunks = writer.outputChunks();
    quietMs = chunks === seen ? quietMs + WAIT_STEP_MS : 0;
    seen = chunks;
    if (chunks !== before && quietMs >= ENTER_PAUSE_MS) return;
  }
}
