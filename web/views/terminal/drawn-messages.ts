import type { TabMessage } from "../../state/tabs/tab-records";

/**
 * The messages a transcript draws, in this order, each entry marked with its message's id.
 * A tab with no more than its opening notice shows its empty state instead.
 */
export function drawnMessages(messages: readonly TabMessage[]): readonly TabMessage[] {
  return messages.length <= 1 ? [] : messages;
}
