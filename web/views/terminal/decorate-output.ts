// Draws an output message's rows as markup: each run of a row in a span whose style is one we
// formatted, every character escaped here, at the last step. The lines a command-line coding
// agent prints for tool calls, tool results, its spinner and its input prompt are marked, so
// the style sheet can set them off from ordinary output.
import { escapeHtml } from "../../state/transcript/text-style";
import type { MarkupContrast } from "../../state/transcript/markup-contrast";
import type { TabMessage } from "../../state/tabs/tab-records";
import { styledStretches, type TranscriptRow } from "../../state/transcript/transcript-row";
import { collapsedLines, type CollapsedLines } from "./collapsed-lines";

const LINE_RULES: readonly { test: RegExp; className: string }[] = [
  { test: /^\s*\u23FA/, className: "claude-tool-use" },
  { test: /^\s*\u23BF/, className: "claude-result" },
  { test: /[\u25D0\u25D3\u25D1\u25D2]/, className: "claude-spinner" },
  // The prompt mark alone is not a prompt: the agent prints it followed by a blank.
  { test: /^\s*\u276F\s/, className: "claude-prompt" },
];

/** The class of the first rule a row's text matches, or null. */
export function lineClassOf(text: string): string | null {
  return LINE_RULES.find((candidate) => candidate.test.test(text))?.className ?? null;
}

type StyleOf = (style: string) => string;
const AS_ASKED: StyleOf = (style) => style;

/** One row's markup, in the block of the first rule its text matches. */
export function rowMarkup(row: TranscriptRow, styleOf: StyleOf = AS_ASKED): string {
  let markup: string;
  if (row.runs === null) {
    markup = escapeHtml(row.text);
  } else {
    markup = "";
    for (const [start, end, style] of styledStretches(row)) {
      const text = escapeHtml(row.text.slice(start, end));
      const drawn = styleOf(style);
      markup += drawn === "" ? text : `<span style="${drawn}">${text}</span>`;
    }
  }
  const className = lineClassOf(row.text);
  return className ? `<div class="${className}">${markup}</div>` : markup;
}

function rowsMarkup(rows: readonly TranscriptRow[], from: number, to: number, styleOf: StyleOf): string {
  let markup = "";
  for (let index = from; index < to; index++) markup += (index > from ? "\n" : "") + rowMarkup(rows[index]!, styleOf);
  return markup;
}

/** What an output entry shows: its whole markup, or the folded part of it. */
export interface DecoratedOutput {
  markup: string;
  folded: (CollapsedLines & { head: string; tail: string }) | null;
}

interface DecoratedEntry {
  version: number;
  collapsed: boolean | undefined;
  contrastKey: string;
  output: DecoratedOutput;
}

// Held weakly, so an entry goes with its message when the transcript drops it.
const decoratedByMessage = new WeakMap<TabMessage, DecoratedEntry>();

/**
 * The markup of an output message, rebuilt only when the message or the way colours are drawn
 * has changed since the last call: a long transcript is not drawn again on every redraw. A
 * folded message draws only the rows it shows, so a flood that streams into it costs the same
 * per frame however long its output has grown.
 */
export function decoratedOutputOf(message: TabMessage, contrast: MarkupContrast | null = null): DecoratedOutput {
  const version = message._cacheVersion ?? 0;
  const contrastKey = contrast?.key ?? "";
  const cached = decoratedByMessage.get(message);
  if (cached && cached.version === version && cached.collapsed === message.collapsed && cached.contrastKey === contrastKey) {
    return cached.output;
  }
  const rows = message.rows ?? [];
  const styleOf: StyleOf = contrast ? (style) => contrast.styleOf(style) : AS_ASKED;
  const folded = collapsedLines(rows.length, message.collapsed);
  const output: DecoratedOutput = folded
    ? {
        markup: "",
        folded: {
          ...folded,
          head: rowsMarkup(rows, 0, folded.headEnd, styleOf),
          tail: rowsMarkup(rows, folded.tailStart, rows.length, styleOf),
        },
      }
    : { markup: rowsMarkup(rows, 0, rows.length, styleOf), folded: null };
  decoratedByMessage.set(message, { version, collapsed: message.collapsed, contrastKey, output });
  return output;
}
