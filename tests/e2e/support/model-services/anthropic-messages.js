// A stand-in for the Anthropic Messages API, as Claude Code calls it: POST /v1/messages (streamed
// or not), POST /v1/messages/count_tokens and GET /v1/models. Every other path gets an empty JSON
// answer, so that a start-up check Claude Code makes never hangs on a missing route.
import { answerTo, pieces, scriptedReply } from "./scripted-reply.js";
import { eventStream, pause, sendJson, startStandIn } from "./stand-in-server.js";

const SHELL_TOOL = "Bash";

export function startAnthropicStandIn() {
  let served = 0;
  return startStandIn(async (request, body, response, entry) => {
    const path = new URL(request.url, "http://stand-in").pathname;
    if (request.method === "POST" && path === "/v1/messages/count_tokens") {
      // About four characters a token, near enough for a context meter.
      return sendJson(response, 200, { input_tokens: Math.ceil(JSON.stringify(body ?? "").length / 4) });
    }
    if (request.method === "GET" && path === "/v1/models") return sendJson(response, 200, { data: [], has_more: false });
    if (request.method !== "POST" || path !== "/v1/messages") return sendJson(response, 200, {});

    const reply = replyFor(body);
    entry.reply = reply;
    if (reply.kind === "overload") {
      return sendJson(response, 529, { type: "error", error: { type: "overloaded_error", message: "Overloaded" } });
    }
    served += 1;
    const message = {
      id: `msg_stand_in_${served}`,
      type: "message",
      role: "assistant",
      model: body.model,
      content: [],
      stop_reason: null,
      stop_sequence: null,
      usage: { input_tokens: 10, output_tokens: 1 },
    };
    const block =
      reply.kind === "tool"
        ? {
            type: "tool_use",
            id: `toolu_stand_in_${served}`,
            name: SHELL_TOOL,
            input: { command: reply.command, description: "Run the requested command" },
          }
        : { type: "text", text: reply.text };
    const stopReason = reply.kind === "tool" ? "tool_use" : "end_turn";

    if (!body.stream) {
      return sendJson(response, 200, { ...message, content: [block], stop_reason: stopReason });
    }
    const events = eventStream(response);
    await events.send({ type: "message_start", message }, "message_start");
    if (block.type === "tool_use") {
      await events.send(
        { type: "content_block_start", index: 0, content_block: { ...block, input: {} } },
        "content_block_start",
      );
      for (const part of pieces(JSON.stringify(block.input))) {
        await events.send(
          { type: "content_block_delta", index: 0, delta: { type: "input_json_delta", partial_json: part } },
          "content_block_delta",
        );
      }
    } else {
      await events.send(
        { type: "content_block_start", index: 0, content_block: { type: "text", text: "" } },
        "content_block_start",
      );
      await pause(reply.holdMs ?? 0);
      for (const part of pieces(block.text)) {
        await events.send(
          { type: "content_block_delta", index: 0, delta: { type: "text_delta", text: part } },
          "content_block_delta",
        );
      }
    }
    await events.send({ type: "content_block_stop", index: 0 }, "content_block_stop");
    await events.send(
      {
        type: "message_delta",
        delta: { stop_reason: stopReason, stop_sequence: null },
        usage: { output_tokens: 10 },
      },
      "message_delta",
    );
    await events.send({ type: "message_stop" }, "message_stop");
    events.end();
  });
}

/** What to answer one request, from its last user message. */
function replyFor(body) {
  const turn = lastTurn(body?.messages ?? []);
  const reply = scriptedReply(turn);
  // Side requests (titles, summaries) offer no shell tool; they only need some answer.
  const offersShell = (body?.tools ?? []).some((tool) => tool.name === SHELL_TOOL);
  if (reply.kind === "tool" && !offersShell) return { kind: "text", text: answerTo(turn.prompt) };
  const format = body?.output_config?.format;
  if (reply.kind === "text" && format?.type === "json_schema") return { kind: "text", text: shaped(format.schema) };
  return reply;
}

// A request that asks for JSON (the session's title) gets a valid object that no test looks for.
function shaped(schema) {
  const fields = Object.entries(schema?.properties ?? {});
  return JSON.stringify(Object.fromEntries(fields.map(([name, field]) => [name, field.type === "string" ? "stand-in" : null])));
}

/**
 * The user's own words and, when the conversation ends with one, the tool's result. Claude Code
 * sends the prompts of turns that got no answer (an error) and the new one as one user message,
 * so only its last block that is not injected text counts.
 */
export function lastTurn(messages) {
  const last = messages.findLast((message) => message.role === "user");
  const blocks = typeof last?.content === "string" ? [{ type: "text", text: last.content }] : (last?.content ?? []);
  for (const block of [...blocks].reverse()) {
    if (block.type === "tool_result") return { prompt: "", toolResult: textOf(block.content) };
    if (block.type !== "text") continue;
    const typed = withoutInjected(block.text);
    if (typed.trim() !== "") return { prompt: typed, toolResult: null };
  }
  return { prompt: "", toolResult: null };
}

// Claude Code wraps what it adds around the prompt (reminders, context) in tags of its own, and
// what was pasted into its input in tags that mark where the paste was.
function withoutInjected(text) {
  return text
    .replace(/<system-reminder>[\s\S]*?<\/system-reminder>/g, "")
    .replace(/<\/?pasted_content[^>]*>\n?/g, "")
    .replace(/^\n+|\n+$/g, "");
}

function textOf(content) {
  if (typeof content === "string") return content;
  return (content ?? [])
    .filter((block) => block.type === "text")
    .map((block) => block.text)
    .join("\n");
}
