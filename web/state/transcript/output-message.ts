import { renderAnsi } from "./ansi-renderer";
import type { RenderedLine } from "../terminal/screen-line-markup";
import type { TabMessage } from "../tabs/tab-records";

/** Output messages longer than this many lines are shown folded. */
export const FOLD_THRESHOLD_LINES = 50;
/** A message whose text passes this many characters is cut to its last lines... */
export const MESSAGE_TEXT_CAP = 100_000;
/** ...that hold at most this many characters. */
export const MESSAGE_TEXT_KEEP = 50_000;
/**
 * The same bounds for a message's markup. Coloured output can take fifteen characters of markup
 * for each one of text, so a cap on the text alone would let a tab of 500 messages hold hundreds
 * of megabytes; with the markup held to what plain output costs, a tab's memory has one bound
 * whatever its output looks like.
 */
export const MESSAGE_HTML_CAP = MESSAGE_TEXT_CAP;
export const MESSAGE_HTML_KEEP = MESSAGE_TEXT_KEEP;
/** A transcript longer than this after a flush keeps only its last messages... */
export const TRANSCRIPT_CAP = 500;
/** ...this many of them. */
export const TRANSCRIPT_KEEP = 250;

const WHITESPACE = /\s/;

/**
 * Replaces a last line ending in "%", "$" or "#" (a shell prompt, the last one root's, or a
 * progress figure) by its line break: what `text.replace(/\n[^\n]*[%$#]\s*$/, "\n")` does,
 * found from the end so that a large batch is not searched line by line.
 */
export function stripTrailingPrompt(text: string): string {
  let last = text.length - 1;
  while (last >= 0 && WHITESPACE.test(text[last]!)) last--;
  if (last < 0) return text;
  const final = text[last];
  if (final !== "%" && final !== "$" && final !== "#") return text;
  const lineBreak = text.lastIndexOf("\n", last);
  if (lineBreak < 0) return text;
  return text.slice(0, lineBreak) + "\n";
}

/** The number of lines of `text`, or of its part from `start` on. */
export function countLines(text: string, start = 0): number {
  let lines = 1;
  for (let index = text.indexOf("\n", start); index >= 0; index = text.indexOf("\n", index + 1)) lines++;
  return lines;
}

/** A new output message; one batch can already pass the caps, and is then cut as an append would be. */
export function newOutputMessage(text: string, html: string, now: number): TabMessage {
  const message: TabMessage = {
    id: crypto.randomUUID(),
    kind: "output",
    text,
    html,
    timestamp: now,
    isComplete: false,
  };
  const lineCount = isOverCap(message) ? cutToLastLines(message) : countLines(text);
  message.lineCount = lineCount;
  if (lineCount > FOLD_THRESHOLD_LINES) message.collapsed = true;
  return message;
}

/**
 * Adds one flushed batch to an open output message. Appends only concatenate; a message that
 * passes a cap is cut well below it, so that the cost of cutting is spread over the many
 * appends that fill it up again.
 */
export function appendToOutputMessage(message: TabMessage, text: string, html: string): void {
  const lineCount = (message.lineCount ?? countLines(message.text)) + countLines(text);
  setOutputLines(message, message.text + "\n" + text, message.html + "\n" + html, lineCount);
}

/** Gives an open output message these lines, cut to the caps. */
function setOutputLines(message: TabMessage, text: string, html: string, lineCount: number): void {
  message.text = text;
  message.html = html;
  if (isOverCap(message)) lineCount = cutToLastLines(message);
  message.lineCount = lineCount;
  if (lineCount > FOLD_THRESHOLD_LINES) message.collapsed ??= true;
  else message.collapsed = false;
  message._cacheVersion = (message._cacheVersion ?? 0) + 1;
}

/**
 * Adds a command's rendered lines to its output message, or starts the message with them. The
 * lines that the caps would cut away at once are not read: of a flood's rows only the last ones
 * stay, and a row may make its markup only when it is read.
 */
export function commitRenderedLines(message: TabMessage | null, lines: readonly RenderedLine[], now: number): TabMessage {
  // Lines from `first` on that are all a cut keeps, or that alone pass a cap, leave nothing of
  // what the message held: it is not read either.
  const left = linesLeftByCut(message, lines);
  const first = left > 0 ? left : firstLineOutlastingCaps(lines);
  const text = joinLines(lines, first, (line) => line.text);
  const html = joinLines(lines, first, (line) => line.html);
  if (!message) return newOutputMessage(text, html, now);
  if (first > 0) setOutputLines(message, text, html, countLines(text));
  else appendToOutputMessage(message, text, html);
  return message;
}

function joinLines(lines: readonly RenderedLine[], first: number, part: (line: RenderedLine) => string): string {
  return (first > 0 ? lines.slice(first) : lines).map(part).join("\n");
}

/**
 * When the message joined with the lines would pass a cap and be cut to whole lines, all of
 * them from one of these lines on, where those lines begin; 0 otherwise. The lines are read from
 * the last backwards only until that is known: in a flood, the message already holds what the
 * cut keeps, and the lines the cut keeps are about as long again, so that only they are read.
 */
function linesLeftByCut(message: TabMessage | null, lines: readonly RenderedLine[]): number {
  // The joined lines' lengths, each line counted with the line break that joins it.
  let text = -1;
  let html = -1;
  const heldText = message ? message.text.length + 1 : 0;
  const heldHtml = message ? message.html.length + 1 : 0;
  let left = 0;
  for (let index = lines.length - 1; index >= 0; index--) {
    const line = lines[index]!;
    text += line.text.length + 1;
    html += line.html.length + 1;
    if (left === 0 && (text > MESSAGE_TEXT_KEEP || html > MESSAGE_HTML_KEEP)) {
      // The cut would keep the end of a line here: lines of several lines, or a last line too long.
      if (index === lines.length - 1 || line.text.includes("\n")) return 0;
      left = index + 1;
    }
    if (left > 0 && (text + heldText > MESSAGE_TEXT_CAP || html + heldHtml > MESSAGE_HTML_CAP)) return left;
  }
  return 0;
}

/**
 * The first of the lines that can outlast the caps. When the lines after some line already pass
 * a cap, the message they join is cut to its last lines within the cap, all of them after it.
 */
function firstLineOutlastingCaps(lines: readonly RenderedLine[]): number {
  // Each line's length with the line break that joins it: the joined lines are one shorter.
  let text = 0;
  let html = 0;
  for (let index = lines.length - 1; index > 0; index--) {
    const line = lines[index]!;
    text += line.text.length + 1;
    html += line.html.length + 1;
    if (text > MESSAGE_TEXT_CAP + 1 || html > MESSAGE_HTML_CAP + 1) return index;
  }
  return 0;
}

function isOverCap(message: TabMessage): boolean {
  return message.text.length > MESSAGE_TEXT_CAP || message.html.length > MESSAGE_HTML_CAP;
}

/** Keeps the last messages of a transcript that has grown past its cap. */
export function trimTranscript(messages: TabMessage[]): void {
  if (messages.length > TRANSCRIPT_CAP) messages.splice(0, messages.length - TRANSCRIPT_KEEP);
}

/**
 * The markup of a batch of raw output whose plain text is `stripAnsi(text).trim()`, with the
 * same lines as that text: a message's text and markup are cut line for line. Reading the
 * markup's ends also makes the engine join the renderer's thousands of pieces into one string
 * now, rather than when a view first reads it: held as pieces for the life of the message, the
 * markup of coloured output takes several times the memory.
 */
export function batchMarkup(text: string): string {
  return trimMarkup(renderAnsi(text.trim()));
}

/**
 * Markup without the white space at its ends, as `trim` takes it from text: where escape
 * sequences stand between white space and the text, trimming the raw output leaves that white
 * space in the markup, and the markup would hold more lines than the text. Tags at the ends
 * stay, except spans that are left empty.
 */
export function trimMarkup(html: string): string {
  let start = 0;
  const leadingTags: string[] = [];
  while (start < html.length) {
    const character = html[start]!;
    if (character === "<") {
      const end = html.indexOf(">", start) + 1;
      if (end === 0) break;
      const tag = html.slice(start, end);
      if (tag === SPAN_CLOSE && leadingTags.length > 0 && leadingTags.at(-1) !== SPAN_CLOSE) leadingTags.pop();
      else leadingTags.push(tag);
      start = end;
    } else if (WHITESPACE.test(character)) {
      start++;
    } else {
      break;
    }
  }
  let end = html.length;
  const trailingTags: string[] = [];
  while (end > start) {
    const character = html[end - 1]!;
    if (character === ">") {
      const open = html.lastIndexOf("<", end - 1);
      if (open < start) break;
      const tag = html.slice(open, end);
      if (tag !== SPAN_CLOSE && trailingTags.at(-1) === SPAN_CLOSE) trailingTags.pop();
      else trailingTags.push(tag);
      end = open;
    } else if (WHITESPACE.test(character)) {
      end--;
    } else {
      break;
    }
  }
  if (start === 0 && end === html.length) return html;
  return leadingTags.join("") + html.slice(start, end) + trailingTags.reverse().join("");
}

const SPAN_CLOSE = "</span>";

/**
 * Cuts a message to its last lines, the same lines of its text and of its markup, so that
 * neither keeps more than its share; returns the number of lines kept. Lines of text and
 * markup are matched by counting from the end, which holds because every batch's markup
 * renders the batch's text line for line. A last line too long to keep whole keeps its end.
 */
function cutToLastLines(message: TabMessage): number {
  const { text, html } = message;
  let textStart = lineStartFrom(text, text.length - MESSAGE_TEXT_KEEP);
  let htmlStart = lineStartFrom(html, html.length - MESSAGE_HTML_KEEP);
  let keptLines: number;
  if (textStart >= 0 && htmlStart === textStart && html === text) {
    // Plain output without characters to escape is its own markup; both keep one copy.
    keptLines = countLines(text, textStart);
    if (textStart > 0) message.text = message.html = detachedCopy(text.slice(textStart));
    return keptLines;
  }
  if (textStart >= 0 && htmlStart >= 0) {
    // Searched forwards: engines find the next line break many times faster than the previous one.
    const textLines = countLines(text, textStart);
    const htmlLines = countLines(html, htmlStart);
    keptLines = Math.min(textLines, htmlLines);
    for (let extra = textLines - keptLines; extra > 0; extra--) textStart = text.indexOf("\n", textStart) + 1;
    for (let extra = htmlLines - keptLines; extra > 0; extra--) htmlStart = html.indexOf("\n", htmlStart) + 1;
  } else {
    const lastTextLine = text.lastIndexOf("\n") + 1;
    const lastHtmlLine = html.lastIndexOf("\n") + 1;
    const maxVisible = Math.min(MESSAGE_TEXT_KEEP, text.length - lastTextLine);
    const tail = markupTail(html, lastHtmlLine, maxVisible);
    htmlStart = tail.start;
    // Markup that ends before its text does (it never should) takes nothing more from the text.
    const visible = tail.start > lastHtmlLine ? tail.visible : maxVisible;
    textStart = text.length - visible;
    if (textStart < text.length && isLowSurrogate(text.charCodeAt(textStart))) textStart++;
    keptLines = 1;
  }
  if (textStart > 0) message.text = detachedCopy(text.slice(textStart));
  if (htmlStart > 0) message.html = detachedCopy(reopenedTail(html, htmlStart));
  return keptLines;
}

/** The first line start at or after `earliest`, or -1 when the last line starts before it. */
function lineStartFrom(text: string, earliest: number): number {
  if (earliest <= 0) return 0;
  if (text.charCodeAt(earliest - 1) === LINE_FEED) return earliest;
  const lineBreak = text.indexOf("\n", earliest);
  return lineBreak < 0 ? -1 : lineBreak + 1;
}

const LINE_FEED = 10;

/**
 * The start of the longest end of `html` after `floor` that shows at most `maxVisible`
 * characters in at most MESSAGE_HTML_KEEP characters of markup, and how many characters it
 * shows. It starts between a tag, a character entity or a character and the next, never
 * between the halves of a surrogate pair.
 */
function markupTail(html: string, floor: number, maxVisible: number): { start: number; visible: number } {
  let start = html.length;
  let visible = 0;
  while (start > floor && visible < maxVisible) {
    const token = tokenStart(html, start, floor);
    if (html.length - token > MESSAGE_HTML_KEEP) break;
    if (html.charCodeAt(start - 1) !== GREATER_THAN) visible++;
    start = token;
  }
  if (start < html.length && isLowSurrogate(html.charCodeAt(start))) {
    start++;
    visible--;
  }
  return { start, visible };
}

const GREATER_THAN = 62;
const SEMICOLON = 59;

/**
 * Where the tag, entity or character that ends at `end` begins. The renderer escapes every "&",
 * "<" and ">" of the text, so a ">" always ends a tag and a ";" ends an entity exactly when an
 * entity's name and its "&" stand before it.
 */
function tokenStart(html: string, end: number, floor: number): number {
  const last = html.charCodeAt(end - 1);
  if (last === GREATER_THAN) {
    const open = html.lastIndexOf("<", end - 1);
    return open >= floor ? open : end - 1;
  }
  if (last === SEMICOLON) {
    if (end - 5 >= floor && html.startsWith("&amp;", end - 5)) return end - 5;
    if (end - 4 >= floor && (html.startsWith("&lt;", end - 4) || html.startsWith("&gt;", end - 4))) return end - 4;
  }
  return end - 1;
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
 * The markup from `start`, a point between two tags, entities or characters, on, with the span
 * open there opened again. The renderer's spans never nest, so the first tag after the start
 * closes a span exactly when one is open there, and the last span opened before it is that one.
 */
function reopenedTail(html: string, start: number): string {
  const tail = html.slice(start);
  const nextTag = html.indexOf("<", start);
  if (nextTag < 0 || !html.startsWith(SPAN_CLOSE, nextTag)) return tail;
  const spanOpen = html.lastIndexOf("<span ", start - 1);
  if (spanOpen < 0) return tail;
  return html.slice(spanOpen, html.indexOf(">", spanOpen) + 1) + tail;
}
