import type { TabMessage } from "../../state/tabs/tab-records";

/**
 * The messages a transcript draws, each as one element of its message list and in this order.
 * A tab with no more than its opening notice shows its empty state instead.
 */
export function drawnMessages(messages: readonly TabMessage[]): readonly TabMessage[] {
  return messages.length <= 1 ? [] : messages;
}
