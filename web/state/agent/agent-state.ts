import type { TabState } from "../tabs/tab-records";

export interface DetectedAgentState {
  state: TabState;
  /** Set only by the tool rule. */
  toolName?: string;
}

const PERMISSION_PROMPTS = [/\[(y\/n|yes\/no|y\|n)\]\s*[:?]?\s*$/i, /\(y\/n\)\s*[:?]?\s*$/i];
const TOOL_CALL = /(?:running|executing|calling)\s+(?:tool\s+)?([a-z_]+)/i;
/** Searched for in place: a lower-case copy of every chunk of a flood costs more than the search. */
const THINKING = /thinking/i;
/** Longer chunks ending in "?" are taken to be output that happens to end so, not a question. */
const QUESTION_MAX_LENGTH = 200;

/**
 * Guesses an agent's state from one raw output chunk (escape sequences included).
 * The first matching rule decides; null means no rule matched.
 */
export function detectAgentState(chunk: string): DetectedAgentState | null {
  if (PERMISSION_PROMPTS.some((pattern) => pattern.test(chunk))) {
    return { state: "waitingForPermission" };
  }
  if (chunk.length < QUESTION_MAX_LENGTH && chunk.trimEnd().endsWith("?")) {
    return { state: "waiting" };
  }
  const toolCall = TOOL_CALL.exec(chunk);
  if (toolCall) {
    return { state: "toolRunning", toolName: toolCall[1]! };
  }
  if (THINKING.test(chunk)) {
    return { state: "thinking" };
  }
  return null;
}
