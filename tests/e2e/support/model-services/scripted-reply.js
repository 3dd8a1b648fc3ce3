// What a stand-in model service answers, decided from the conversation it is sent, the same way
// for every agent. The prompt's own words choose the turn, so that a test says what it wants in
// the prompt it types:
//   - the conversation ends with a tool's result: a final answer that quotes the result's first line;
//   - the prompt holds "RUN: <command>": a call of the agent's shell tool for that command;
//   - the prompt holds "OVERLOAD": the service's overload error;
//   - anything else: an answer that says how many lines the prompt had, its last line, and whether
//     a context block came with it; "HOLD <n>s" in the prompt holds the answer back that long, so
//     that the agent is busy for a while.
// Agents also send requests of their own (titles, topic checks, token counts); they get the same
// plain answer, which no test looks for.

const RUN = /RUN: ?([^\n]+)/;
const HOLD = /HOLD (\d+)s/;

/**
 * @param {{ prompt: string, toolResult: string | null }} turn the last user text and, when the
 *   conversation ends with one, the text of the tool's result
 * @returns {{ kind: "text", text: string, holdMs: number } | { kind: "tool", command: string } | { kind: "overload" }}
 */
export function scriptedReply({ prompt, toolResult }) {
  if (toolResult !== null) {
    const first = toolResult.trim().split("\n")[0] ?? "";
    return { kind: "text", text: `TOOL-DONE ${first.trim()}`, holdMs: 0 };
  }
  const run = RUN.exec(prompt);
  if (run) return { kind: "tool", command: run[1].trim() };
  if (prompt.includes("OVERLOAD")) return { kind: "overload" };
  const hold = HOLD.exec(prompt);
  return { kind: "text", text: answerTo(prompt), holdMs: hold ? Number(hold[1]) * 1000 : 0 };
}

/** "ANSWER lines=3 last=<last line> context=no": short enough to show unwrapped in any agent. */
export function answerTo(prompt) {
  const lines = prompt.trim().split("\n");
  const last = lines[lines.length - 1].trim().slice(0, 60);
  const context = prompt.includes("# Context") ? "yes" : "no";
  return `ANSWER lines=${lines.length} last=${last} context=${context}`;
}

/** A text cut into a few pieces, streamed one after another as a model streams its tokens. */
export function pieces(text, count = 4) {
  const size = Math.max(1, Math.ceil(text.length / count));
  const parts = [];
  for (let at = 0; at < text.length; at += size) parts.push(text.slice(at, at + size));
  return parts;
}
