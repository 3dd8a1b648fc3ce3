import { messageText, type TabMessage } from "../../state/tabs/tab-records";
import { occurrences } from "./occurrences";

/** A match of the search in a transcript's messages, whether its lines are drawn or folded away. */
export interface MessageMatch {
  message: TabMessage;
  /** Where its message stands among the messages searched. */
  messageIndex: number;
  /** Which of its message's matches it is, from 0. */
  occurrence: number;
  /** How many matches its message holds. */
  ofMessage: number;
}

/** Every match of `query` in the messages' text, in order. */
export function findMessageMatches(messages: readonly TabMessage[], query: string, caseSensitive: boolean): MessageMatch[] {
  const matches: MessageMatch[] = [];
  messages.forEach((message, messageIndex) => {
    const ofMessage = occurrences(messageText(message), query, caseSensitive).length;
    for (let occurrence = 0; occurrence < ofMessage; occurrence++) matches.push({ message, messageIndex, occurrence, ofMessage });
  });
  return matches;
}
