// Marks the lines a command-line coding agent prints for tool calls, tool results, its spinner
// and its input prompt, so the style sheet can set them off from ordinary output.
import { escapeHtml } from "../../state/transcript/ansi-renderer";
import type { MarkupContrast } from "../../state/transcript/markup-contrast";
import type { TabMessage } from "../../state/tabs/tab-records";
import { collapsedLines, type CollapsedLines } from "./collapsed-lines";

const TAG = /<[^>]*>/g;

const LINE_RULES: readonly { test: RegExp; className: string }[] = [
  { test: /^\s*\u23FA/, className: "claude-tool-use" },
  { test: /^\s*\u23BF/, className: "claude-result" },
  { test: /[\u25D0\u25D3\u25D1\u25D2]/, className: "claude-spinner" },
  // The prompt mark alone is not a prompt: the agent prints it followed by a blank.
  { test: /^\s*\u276F\s/, className: "claude-prompt" },
];

/** One line of markup, wrapped in the block of the first rule its visible text matches. */
export function decorateLine(line: string): string {
  const visible = line.replace(TAG, "");
  const rule = LINE_RULES.find((candidate) => candidate.test.test(visible));
  return rule ? `<div class="${rule.className}">${line}</div>` : line;
}

export function decorateMarkup(markup: string): string {
  return markup.split("\n").map(decorateLine).join("\n");
}

/** What an output entry shows: its whole markup, or the folded part of it. */
export interface DecoratedOutput {
  markup: string;
  folded: CollapsedLines | null;
}

interface DecoratedEntry {
  version: number;
  collapsed: boolean | undefined;
  lineCount: number | undefined;
  contrastKey: string;
  output: DecoratedOutput;
}

// Held weakly, so an entry goes with its message when the transcript drops it.
const decoratedByMessage = new WeakMap<TabMessage, DecoratedEntry>();

/**
 * The decorated markup of an output message, rebuilt only when the message or the way colours
 * are drawn has changed since the last call: a long transcript is not decorated again on every
 * redraw. A folded message decorates only the lines it shows, so a flood that streams into it
 * costs the same per frame however long its output has grown.
 */
export function decoratedOutputOf(message: TabMessage, contrast: MarkupContrast | null = null): DecoratedOutput {
  const version = message._cacheVersion ?? 0;
  const contrastKey = contrast?.key ?? "";
  const cached = decoratedByMessage.get(message);
  if (
    cached &&
    cached.version === version &&
    cached.collapsed === message.collapsed &&
    cached.lineCount === message.lineCount &&
    cached.contrastKey === contrastKey
  ) {
    return cached.output;
  }
  const source = message.html !== "" ? message.html : escapeHtml(message.text);
  const folded = collapsedLines(source, message.lineCount, message.collapsed);
  const draw = (markup: string) => decorateMarkup(contrast ? contrast.apply(markup) : markup);
  const output: DecoratedOutput = folded
    ? { markup: "", folded: { ...folded, head: draw(folded.head), tail: draw(folded.tail) } }
    : { markup: draw(source), folded: null };
  decoratedByMessage.set(message, { version, collapsed: message.collapsed, lineCount: message.lineCount, contrastKey, output });
  return output;
}
