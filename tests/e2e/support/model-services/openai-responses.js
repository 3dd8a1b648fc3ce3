// A stand-in for the OpenAI Responses API as Codex uses it: POST /responses answered with the
// stream of events Codex reads. Codex asks for nothing else of a provider of its own.
import { eventStream, pause, sendJson, startStandIn } from "./stand-in-server.js";
import { pieces, scriptedReply } from "./scripted-reply.js";

let serial = 0;
const nextId = (prefix) => `${prefix}_${Date.now().toString(36)}${(serial++).toString(36)}`;

export function startResponsesStandIn() {
  return startStandIn(async (request, body, response, entry) => {
    const path = new URL(request.url, "http://stand-in").pathname;
    if (request.method === "POST" && path.endsWith("/responses")) return respond(body, response, entry);
    sendJson(response, 404, { error: { message: `no ${request.method} ${path} here` } });
  });
}

async function respond(body, response, entry) {
  const input = Array.isArray(body?.input) ? body.input : [];
  const reply = scriptedReply({ prompt: lastPrompt(input), toolResult: toolResult(input) });
  entry.reply = reply;
  // Built before the stream opens, so that a request without a shell tool fails as a plain 500.
  const call = reply.kind === "tool" ? shellCall(body.tools, reply.command) : null;
  const events = eventStream(response);
  const id = nextId("resp");
  await events.send({ type: "response.created", response: { id, status: "in_progress" } }, "response.created");
  if (reply.kind === "overload") {
    // The code Codex reads as overload: "Selected model is at capacity".
    const error = { code: "server_is_overloaded", message: "The server is overloaded. Try again later." };
    await events.send({ type: "response.failed", response: { id, status: "failed", error } }, "response.failed");
    return events.end();
  }
  let item = call;
  if (call) await events.send({ type: "response.output_item.added", output_index: 0, item }, "response.output_item.added");
  else item = await streamMessage(events, reply.text, reply.holdMs);
  await events.send({ type: "response.output_item.done", output_index: 0, item }, "response.output_item.done");
  const usage = { input_tokens: 10, input_tokens_details: { cached_tokens: 0 }, output_tokens: 5, output_tokens_details: { reasoning_tokens: 0 }, total_tokens: 15 };
  await events.send({ type: "response.completed", response: { id, status: "completed", usage } }, "response.completed");
  events.end();
}

async function streamMessage(events, text, holdMs) {
  const id = nextId("msg");
  const started = { type: "message", id, role: "assistant", status: "in_progress", content: [] };
  await events.send({ type: "response.output_item.added", output_index: 0, item: started }, "response.output_item.added");
  await pause(holdMs);
  for (const delta of pieces(text)) {
    await events.send({ type: "response.output_text.delta", item_id: id, output_index: 0, content_index: 0, delta }, "response.output_text.delta");
  }
  return { type: "message", id, role: "assistant", status: "completed", content: [{ type: "output_text", text, annotations: [] }] };
}

// Codex has offered its shell under several names and argument shapes; call whichever it offers.
function shellCall(tools = [], command) {
  const tool = tools.find((t) => ["exec_command", "shell_command", "shell"].includes(t.name));
  if (!tool) throw new Error(`no shell tool among ${tools.map((t) => t.name).join(", ")}`);
  const properties = tool.parameters?.properties ?? {};
  let args;
  if (properties.cmd) args = { cmd: command };
  else if (properties.command?.type === "array") args = { command: ["bash", "-lc", command] };
  else args = { command };
  // Under "on-request" Codex asks the user only when the model asks to leave the sandbox.
  if (properties.sandbox_permissions) {
    Object.assign(args, { sandbox_permissions: "require_escalated", justification: `Run ${command}?` });
  }
  return { type: "function_call", id: nextId("fc"), call_id: nextId("call"), name: tool.name, arguments: JSON.stringify(args), status: "completed" };
}

const textOf = (content) =>
  typeof content === "string" ? content : (content ?? []).map((part) => part.text ?? "").join("");

// Codex sends its environment and instructions as user messages wrapped whole in one tag.
const INJECTED = /^\s*(<([a-z_]+)[^>]*>[\s\S]*<\/\2>|# AGENTS\.md instructions[\s\S]*)\s*$/;

function lastPrompt(input) {
  for (let at = input.length - 1; at >= 0; at--) {
    const item = input[at];
    if (item.type && item.type !== "message") continue;
    if (item.role !== "user") continue;
    const text = textOf(item.content);
    if (!INJECTED.test(text)) return text;
  }
  return "";
}

// Codex puts a header (exit code, wall time) before the command's own output.
function toolResult(input) {
  const last = input[input.length - 1];
  if (last?.type !== "function_call_output") return null;
  const output = typeof last.output === "string" ? last.output : textOf(last.output?.content ?? last.output);
  const marker = output.indexOf("Output:\n");
  return marker === -1 ? output : output.slice(marker + "Output:\n".length);
}
