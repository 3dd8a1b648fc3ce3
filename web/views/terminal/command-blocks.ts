// A transcript as the view draws it: each command with the output it printed forms a block,
// which the user can focus and act on; notices stand alone.
import type { TabMessage } from "../../state/tabs/tab-records";

export type TranscriptItem =
  | { kind: "message"; message: TabMessage }
  | { kind: "block"; command: TabMessage; outputs: TabMessage[] };

export function transcriptItems(messages: readonly TabMessage[]): TranscriptItem[] {
  const items: TranscriptItem[] = [];
  let block: Extract<TranscriptItem, { kind: "block" }> | null = null;
  for (const message of messages) {
    if (message.kind === "command") {
      block = { kind: "block", command: message, outputs: [] };
      items.push(block);
    } else if (message.kind === "output" && block !== null) {
      block.outputs.push(message);
    } else {
      block = null;
      items.push({ kind: "message", message });
    }
  }
  return items;
}

/** The key that does a block's action while the block has the focus. */
export const BLOCK_ACTION_KEYS = { copyOutput: "o", copyCommand: "c", runAgain: "r", attach: "a" } as const;

/** The block before or after the focused one in this pane; from outside any block, Up goes to the last. */
export function blockBeside(blocks: readonly HTMLElement[], focused: Element | null, step: -1 | 1): HTMLElement | null {
  const index = blocks.findIndex((block) => block === focused || block.contains(focused));
  if (index < 0) return step < 0 ? (blocks.at(-1) ?? null) : null;
  return blocks[index + step] ?? null;
}
