// The HTTP side every stand-in model service shares: a server on 127.0.0.1 on a free port, a log
// of every request with its parsed body, and server-sent events written with a short pause
// between them, as a model's stream arrives.
import { createServer } from "node:http";

export const STREAM_PAUSE_MS = 150;

export const pause = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * Starts a server whose `handle(request, body, response, entry)` answers each request. Answers
 * `{ url, requests, close }`; `requests` holds `{ method, path, headers, body }` in arrival order,
 * with `endedAt` once the answer is all sent and the `reply` the handler noted in its entry.
 */
export async function startStandIn(handle) {
  const requests = [];
  const server = createServer(async (request, response) => {
    const chunks = [];
    for await (const chunk of request) chunks.push(chunk);
    const raw = Buffer.concat(chunks).toString("utf8");
    let body = null;
    try {
      body = raw ? JSON.parse(raw) : null;
    } catch {
      body = raw;
    }
    const entry = { method: request.method, path: request.url, headers: request.headers, body };
    requests.push(entry);
    try {
      await handle(request, body, response, entry);
    } catch (error) {
      if (!response.headersSent) response.writeHead(500, { "content-type": "application/json" });
      response.end(JSON.stringify({ error: { message: String(error) } }));
    }
    entry.endedAt = Date.now();
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    close: () =>
      new Promise((done) => {
        server.closeAllConnections();
        server.close(() => done());
      }),
  };
}

/** Opens a stream of server-sent events; `send(data, event?)` writes one and pauses. */
export function eventStream(response) {
  response.writeHead(200, { "content-type": "text/event-stream", "cache-control": "no-cache", connection: "keep-alive" });
  return {
    async send(data, event) {
      if (event) response.write(`event: ${event}\n`);
      response.write(`data: ${typeof data === "string" ? data : JSON.stringify(data)}\n\n`);
      await pause(STREAM_PAUSE_MS);
    },
    end() {
      response.end();
    },
  };
}

export function sendJson(response, status, value) {
  response.writeHead(status, { "content-type": "application/json" });
  response.end(JSON.stringify(value));
}
