import type { TabMessage } from "./tab-records";

/** Output messages longer than this many lines are shown folded. */
export const FOLD_THRESHOLD_LINES = 50;
/** A message whose text passes this many characters keeps only its tail... */
export const MESSAGE_TEXT_CAP = 100_000;
/** ...of at most this many characters. */
export const MESSAGE_TEXT_KEEP = 50_000;
/** A transcript longer than this after a flush keeps only its last messages... */
export const TRANSCRIPT_CAP = 500;
/** ...this many of them. */
export const TRANSCRIPT_KEEP = 250;

const WHITESPACE = /\s/;

/**
 * Replaces a last line ending in "%" or "$" (a shell prompt, or a progress
 * figure) by its line break: what `text.replace(/\n[^\n]*[%$]\s*$/, "\n")` does,
 * found from the end so that a large batch is not searched line by line.
 */
export function stripTrailingPrompt(text: string): string {
  let last = text.length - 1;
  while (last >= 0 && WHITESPACE.test(text[last]!)) last--;
  if (last < 0) return text;
  const final = text[last];
  if (final !== "%" && final !== "$") return text;
  const lineBreak = text.lastIndexOf("\n", last);
  if (lineBreak < 0) return text;
  return text.slice(0, lineBreak) + "\n";
}

export function countLines(text: string): number {
  let lines = 1;
  for (let index = text.indexOf("\n"); index >= 0; index = text.indexOf("\n", index + 1)) lines++;
  return lines;
}

export function newOutputMessage(text: string, html: string, now: number): TabMessage {
  const lineCount = countLines(text);
  const message: TabMessage = {
    id: crypto.randomUUID(),
    kind: "output",
    text,
    html,
    timestamp: now,
    isComplete: false,
    lineCount,
  };
  if (lineCount > FOLD_THRESHOLD_LINES) message.collapsed = true;
  return message;
}

/** Adds one flushed batch to an open output message. */
export function appendToOutputMessage(message: TabMessage, text: string, html: string): void {
  let lineCount = (message.lineCount ?? countLines(message.text)) + countLines(text);
  message.text += "\n" + text;
  message.html += "\n" + html;
  if (message.text.length > MESSAGE_TEXT_CAP) {
    message.text = detachedCopy(message.text.slice(tailStart(message.text)));
    lineCount = countLines(message.text);
    if (message.html.length > MESSAGE_TEXT_KEEP) {
      message.html = detachedCopy(htmlTail(message.html, tailStart(message.html)));
    }
  }
  message.lineCount = lineCount;
  if (lineCount > FOLD_THRESHOLD_LINES) message.collapsed ??= true;
  else message.collapsed = false;
  message._cacheVersion = (message._cacheVersion ?? 0) + 1;
}

/** Keeps the last messages of a transcript that has grown past its cap. */
export function trimTranscript(messages: TabMessage[]): void {
  if (messages.length > TRANSCRIPT_CAP) messages.splice(0, messages.length - TRANSCRIPT_KEEP);
}

/**
 * Where the kept tail of an over-long text starts: at the first line start within
 * its last MESSAGE_TEXT_KEEP characters, or, for a single overlong line, exactly
 * MESSAGE_TEXT_KEEP characters from the end (never between the halves of a surrogate pair).
 */
function tailStart(text: string): number {
  const earliest = Math.max(0, text.length - MESSAGE_TEXT_KEEP);
  const lineBreak = text.indexOf("\n", earliest);
  if (lineBreak >= 0) return lineBreak + 1;
  return isLowSurrogate(text.charCodeAt(earliest)) ? earliest + 1 : earliest;
}

function isLowSurrogate(code: number): boolean {
  return code >= 0xdc00 && code <= 0xdfff;
}

/**
 * A copy that does not share memory with the string it was cut from. Engines
 * keep a cut string as a view into its parent, which would keep every cut-off
 * head of a long-running message alive; concatenating and cutting again makes
 * a flat copy.
 */
function detachedCopy(text: string): string {
  return (" " + text).slice(1);
}

/**
 * The rendered markup from `start` on, kept well formed: a start inside a tag or a
 * character entity moves past it, and a span open at the start is opened again.
 * The renderer's markup holds only escaped text, `<span style="...">` and `</span>`,
 * so "<" and "&" always begin a tag or an entity, and spans never nest.
 */
function htmlTail(html: string, start: number): string {
  let from = start;
  // A line break never stands inside a tag or an entity.
  if (from > 0 && html[from - 1] !== "\n") {
    const tagOpen = html.lastIndexOf("<", from - 1);
    if (tagOpen >= 0 && html.lastIndexOf(">", from - 1) < tagOpen) from = html.indexOf(">", from) + 1;
    const entityOpen = html.lastIndexOf("&", from - 1);
    if (entityOpen >= 0 && html.lastIndexOf(";", from - 1) < entityOpen) from = html.indexOf(";", from) + 1;
  }
  const tail = html.slice(from);
  // The first tag after the cut closes a span exactly when one is open there.
  const nextTag = html.indexOf("<", from);
  if (nextTag < 0 || !html.startsWith("</span>", nextTag)) return tail;
  const spanOpen = html.lastIndexOf("<span ", from - 1);
  return html.slice(spanOpen, html.indexOf(">", spanOpen) + 1) + tail;
}
