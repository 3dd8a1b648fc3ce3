// Marks the lines a command-line coding agent prints for tool calls, tool results, its spinner
// and its input prompt, so the style sheet can set them off from ordinary output.
import { escapeHtml } from "../../state/ansi-renderer";
import type { TabMessage } from "../../state/tab-records";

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

interface DecoratedEntry {
  version: number;
  markup: string;
}

// Held weakly, so an entry goes with its message when the transcript drops it.
const decoratedByMessage = new WeakMap<TabMessage, DecoratedEntry>();

/**
 * The decorated markup of an output message, rebuilt only when the message's text has grown
 * since the last call: a long transcript is not decorated again on every redraw.
 */
export function decoratedMarkupOf(message: TabMessage): string {
  const version = message._cacheVersion ?? 0;
  const cached = decoratedByMessage.get(message);
  if (cached && cached.version === version) return cached.markup;
  const source = message.html !== "" ? message.html : escapeHtml(message.text);
  const markup = decorateMarkup(source);
  decoratedByMessage.set(message, { version, markup });
  return markup;
}
