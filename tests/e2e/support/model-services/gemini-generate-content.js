// A stand-in for the Gemini API as Gemini CLI calls it with an API key and GOOGLE_GEMINI_BASE_URL:
// POST /v1beta/models/<model>:streamGenerateContent?alt=sse for the conversation, :generateContent
// for the CLI's own side questions, :countTokens. Anything else gets an empty JSON object, so that
// no call is left hanging.
import { eventStream, pause, sendJson, startStandIn } from "./stand-in-server.js";
import { pieces, scriptedReply } from "./scripted-reply.js";

const SHELL_TOOL = "run_shell_command";

export function startGeminiStandIn() {
  return startStandIn(async (request, body, response, entry) => {
    const method = /:(\w+)(?:\?|$)/.exec(request.url)?.[1];
    if (request.method !== "POST" || !method) return sendJson(response, 200, {});
    if (method === "countTokens") return sendJson(response, 200, { totalTokens: 12 });
    if (method === "generateContent") return sendJson(response, 200, sideAnswer(body));
    if (method !== "streamGenerateContent") return sendJson(response, 200, {});

    const reply = scriptedReply(lastTurn(body?.contents ?? []));
    entry.reply = reply;
    if (reply.kind === "overload") return sendJson(response, 503, OVERLOADED);
    const stream = eventStream(response);
    if (reply.kind === "tool") {
      await stream.send(chunk([{ functionCall: { name: SHELL_TOOL, args: shellArgs(body, reply.command) } }], true));
    } else {
      await pause(reply.holdMs);
      const parts = pieces(reply.text);
      for (const [at, text] of parts.entries()) await stream.send(chunk([{ text }], at === parts.length - 1));
    }
    stream.end();
  });
}

const OVERLOADED = {
  error: { code: 503, message: "The model is overloaded. Please try again later.", status: "UNAVAILABLE" },
};

/** One streamed GenerateContentResponse; the last one carries the finish reason and token counts. */
function chunk(parts, last) {
  const candidate = { content: { role: "model", parts }, index: 0 };
  if (!last) return { candidates: [candidate] };
  return {
    candidates: [{ ...candidate, finishReason: "STOP" }],
    usageMetadata: { promptTokenCount: 12, candidatesTokenCount: 8, totalTokenCount: 20 },
  };
}

/** The prompt the user typed and, when the conversation ends with one, the shell tool's output. */
function lastTurn(contents) {
  const last = contents[contents.length - 1];
  const responses = (last?.parts ?? []).filter((part) => part.functionResponse);
  const toolResult = responses.length ? responses.map((part) => resultText(part.functionResponse)).join("\n") : null;
  for (let at = contents.length - 1; at >= 0; at--) {
    const { role, parts = [] } = contents[at];
    const typed = parts.filter((part) => typeof part.text === "string" && !part.thought && !INJECTED.test(part.text));
    if (role === "user" && typed.length) return { prompt: typed.map((part) => part.text).join(""), toolResult };
  }
  return { prompt: "", toolResult };
}

// The CLI sends its own context (date, OS, folder tree) as a tagged part of the first user turn.
const INJECTED = /^\s*<(\w+)>[\s\S]*<\/\1>\s*$/;

// The CLI wraps a command's output as "<untrusted_context>\nOutput: ...\nProcess Group PGID: ...".
function resultText({ response }) {
  const value = response?.output ?? response?.error ?? response;
  const text = typeof value === "string" ? value : JSON.stringify(value);
  return text.replace(/<\/?untrusted_context>/g, "").trim().replace(/^Output: /, "");
}

/** The shell tool's arguments: the command, and the description its dialog shows when it has one. */
function shellArgs(body, command) {
  const declarations = (body?.tools ?? []).flatMap((tool) => tool.functionDeclarations ?? []);
  const shell = declarations.find((declaration) => declaration.name === SHELL_TOOL);
  const schema = shell?.parametersJsonSchema ?? shell?.parameters ?? {};
  return "description" in (schema.properties ?? {}) ? { command, description: `Runs ${command}` } : { command };
}

/** Side questions (model routing, next speaker, loop checks) ask for JSON to a schema. */
function sideAnswer(body) {
  const config = body?.generationConfig ?? {};
  const schema = config.responseJsonSchema ?? config.responseSchema;
  const text = config.responseMimeType === "application/json" ? JSON.stringify(fill(schema)) : "ok";
  return {
    candidates: [{ content: { role: "model", parts: [{ text }] }, finishReason: "STOP", index: 0 }],
    usageMetadata: { promptTokenCount: 12, candidatesTokenCount: 4, totalTokenCount: 16 },
  };
}

// Answers that let the CLI carry on as if nothing were asked: a simple task for the router, the user
// speaks next, no loop seen. Other fields get an empty value of their type.
const CARRY_ON = { complexity_score: 1, next_speaker: "user", unproductive_state_confidence: 0 };

function fill(schema, name) {
  if (name in CARRY_ON) return CARRY_ON[name];
  if (schema?.enum) return schema.enum[0];
  switch (String(schema?.type ?? "object").toLowerCase()) {
    case "object":
      return Object.fromEntries(Object.entries(schema?.properties ?? {}).map(([key, value]) => [key, fill(value, key)]));
    case "array":
      return [];
    case "string":
      return "";
    case "boolean":
      return false;
    default:
      return 0;
  }
}
