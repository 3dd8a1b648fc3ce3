// The only channel between the page and the native side. Everything else in
// web/platform is a typed layer over `invoke` and `listen`.

export type EventHandler = (payload: unknown) => void;

/** Carries calls to the native side and delivers its events. Swappable so tests can run on a fake. */
export interface BridgeTransport {
  /** Sends one call and resolves with the raw reply: `{ ok: value }` or `{ err: text }`. */
  post(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  /** Delivers every event the page receives; returns the function that stops the delivery. */
  subscribe(deliver: (event: string, payload: unknown) => void): () => void;
}

/** A call the native side answered with an error; `message` is its text unchanged. */
export class BridgeError extends Error {
  readonly cmd: string;
  constructor(cmd: string, text: string) {
    super(text);
    this.name = "BridgeError";
    this.cmd = cmd;
  }
}

type Pending = { resolve(reply: unknown): void; reject(error: Error): void };

/**
 * The transport of the real application. Calls go through the native side's relay, the only
 * script that can reach WebKit's message handler: a cancelable "pimlet-call" event on the window
 * carries the JSON text {id, cmd, args}, the relay cancels it to say it took the call, and its
 * "pimlet-reply" event carries the JSON text {id, reply} or {id, failed}. Events arrive as
 * "pimlet-event" DOM events.
 */
export function webViewTransport(): BridgeTransport {
  const pending = new Map<number, Pending>();
  let lastId = 0;
  let hearing = false;
  const onReply = (event: Event) => {
    const detail = (event as CustomEvent<unknown>).detail;
    if (typeof detail !== "string") return;
    let answer: { id?: unknown; reply?: unknown; failed?: unknown } | null;
    try {
      answer = JSON.parse(detail) as typeof answer;
    } catch {
      return;
    }
    if (typeof answer?.id !== "number") return;
    const call = pending.get(answer.id);
    if (!call) return;
    pending.delete(answer.id);
    if (typeof answer.failed === "string") call.reject(new Error(answer.failed));
    else call.resolve(answer.reply);
  };
  return {
    post(cmd, args) {
      const target = globalThis;
      if (typeof target.dispatchEvent !== "function") return Promise.reject(new BridgeError(cmd, "native bridge unavailable"));
      if (!hearing) {
        target.addEventListener("pimlet-reply", onReply);
        hearing = true;
      }
      const id = ++lastId;
      return new Promise((resolve, reject) => {
        const detail = JSON.stringify({ id, cmd, args });
        pending.set(id, { resolve, reject });
        if (target.dispatchEvent(new CustomEvent("pimlet-call", { detail, cancelable: true }))) {
          pending.delete(id);
          reject(new BridgeError(cmd, "native bridge unavailable"));
        }
      });
    },
    subscribe(deliver) {
      const onEvent = (event: Event) => {
        const detail = (event as CustomEvent<unknown>).detail;
        if (typeof detail !== "object" || detail === null) return;
        const { event: name, payload } = detail as { event?: unknown; payload?: unknown };
        if (typeof name === "string") deliver(name, payload);
      };
      // Outside a page (unit tests under Node) there is no event target and nothing to hear.
      const target = globalThis;
      if (typeof target.addEventListener !== "function") return () => {};
      const remove = target.removeEventListener.bind(target);
      target.addEventListener("pimlet-event", onEvent);
      return () => remove("pimlet-event", onEvent);
    },
  };
}

class Bridge {
  private transport: BridgeTransport | null = null;
  private detach: (() => void) | null = null;
  private readonly handlers = new Map<string, Set<EventHandler>>();

  use(transport: BridgeTransport): void {
    this.detach?.();
    this.transport = transport;
    this.detach = transport.subscribe((event, payload) => this.deliver(event, payload));
  }

  current(): BridgeTransport | null {
    return this.transport;
  }

  async invoke(cmd: string, args: Record<string, unknown>): Promise<unknown> {
    if (!this.transport) this.use(webViewTransport());
    const reply = await this.transport!.post(cmd, args);
    if (typeof reply === "object" && reply !== null) {
      if ("err" in reply) throw new BridgeError(cmd, String((reply as { err: unknown }).err));
      if ("ok" in reply) return (reply as { ok: unknown }).ok;
    }
    throw new BridgeError(cmd, `malformed reply to ${cmd}`);
  }

  listen(event: string, handler: EventHandler): () => void {
    if (!this.transport) this.use(webViewTransport());
    let set = this.handlers.get(event);
    if (!set) {
      set = new Set();
      this.handlers.set(event, set);
    }
    // Wrapping makes every registration distinct, so registering one function twice needs two disposals.
    const registration: EventHandler = (payload) => handler(payload);
    set.add(registration);
    return () => {
      set.delete(registration);
      if (set.size === 0 && this.handlers.get(event) === set) this.handlers.delete(event);
    };
  }

  private deliver(event: string, payload: unknown): void {
    const set = this.handlers.get(event);
    if (!set) return;
    // A handler may unsubscribe itself or others while we walk the list.
    for (const handler of [...set]) {
      try {
        handler(payload);
      } catch (error) {
        console.error(`Handler of "${event}" failed`, error);
      }
    }
  }
}

const bridge = new Bridge();

/**
 * Replaces the transport (tests install the fake). Returns the function that puts the previous one
 * back. Listeners registered earlier stay registered and hear the new transport's events.
 */
export function setTransport(transport: BridgeTransport): () => void {
  const previous = bridge.current();
  bridge.use(transport);
  return () => bridge.use(previous ?? webViewTransport());
}

/** Calls a command or shell facility; resolves with its result, rejects with a `BridgeError` holding the error text. */
export function invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  return bridge.invoke(cmd, args);
}

/** Hears one named event from the native side or another window; returns the unsubscribe function. */
export function listen(event: string, handler: EventHandler): () => void {
  return bridge.listen(event, handler);
}
