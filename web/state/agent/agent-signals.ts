// What a program tells the terminal about itself in so many words: desktop notifications
// (OSC 9, OSC 777;notify), task progress (OSC 9;4) and its window title. All of it is output,
// so any program (or a file shown with `cat`) can write it: the text is reduced to one plain,
// short line, and anything that does not parse reads as nothing.

/** What the user may be shown of a notification, a title or a question line. */
export const MAX_SIGNAL_TEXT = 200;
/** Longer payloads are not notifications but floods; they are not even looked at. */
const MAX_PAYLOAD = 4096;

export type ProgressSignal = "active" | "ended";

export type TerminalSignal =
  | { kind: "notification"; text: string }
  | { kind: "progress"; progress: ProgressSignal };

// Control characters (C0, DEL, C1) and the bidirectional overrides that could make a line read
// differently from what it holds.
const UNSHOWABLE = /[\u0000-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]+/g;

/** One line of at most `limit` characters, without control characters or runs of blanks. */
export function plainLine(text: string, limit = MAX_SIGNAL_TEXT): string {
  const flat = text.slice(0, limit * 4).replace(UNSHOWABLE, " ").replace(/\s+/g, " ").trim();
  if (flat.length <= limit) return flat;
  return flat.slice(0, limit - 1).trimEnd() + "…";
}

// ConEmu uses OSC 9 with a small number first for its own commands (9;1 sleep, 9;4 progress,
// ... 9;12); iTerm2's notification is OSC 9 followed by the text itself.
const CONEMU_COMMAND = /^(?:[1-9]|1[0-2])(?:;|$)/;
const PROGRESS = /^4;(\d)(?:;\d{0,3})?$/;

/** Reads an OSC 9 payload: a notification, progress, or nothing we act on. */
export function parseOsc9(payload: string): TerminalSignal | null {
  if (payload.length > MAX_PAYLOAD) return null;
  const progress = PROGRESS.exec(payload);
  if (progress) {
    const state = Number(progress[1]);
    // 1 normal, 2 error, 3 indeterminate: the program works on something; 0 removes the bar.
    if (state === 0) return { kind: "progress", progress: "ended" };
    if (state >= 1 && state <= 3) return { kind: "progress", progress: "active" };
    return null;
  }
  if (CONEMU_COMMAND.test(payload)) return null;
  const text = plainLine(payload);
  return text === "" ? null : { kind: "notification", text };
}

/** Reads an OSC 777 payload; only `notify;title;body` is a notification. */
export function parseOsc777(payload: string): TerminalSignal | null {
  if (payload.length > MAX_PAYLOAD) return null;
  const [command, title = "", ...body] = payload.split(";");
  if (command !== "notify") return null;
  const parts = [plainLine(title), plainLine(body.join(";"))].filter((part) => part !== "");
  if (parts.length === 0) return null;
  return { kind: "notification", text: plainLine(parts.join(": ")) };
}

// Codex CLI reports its own state as OSC 7501 "state=working:app=codex", "state=idle:…",
// "state=done:…" at the end of a turn, or "state=clear"; a bare "?" is another program asking
// whether the terminal takes them. Only "working" is work: any other state ends it, so a state
// a later release adds cannot leave the tab busy for good.
const AGENT_STATE = /^state=([a-z][a-z_-]*)(?::|$)/;

/** Reads an OSC 7501 payload: a program that says it works, or that it stopped. */
export function parseOsc7501(payload: string): TerminalSignal | null {
  if (payload.length > MAX_PAYLOAD) return null;
  const state = AGENT_STATE.exec(payload)?.[1];
  if (state === undefined) return null;
  return { kind: "progress", progress: state === "working" ? "active" : "ended" };
}

/** The window title as it may be shown in a tooltip. */
export function plainTitle(title: string): string {
  return plainLine(title);
}
