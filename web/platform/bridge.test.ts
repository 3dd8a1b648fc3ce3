import { afterEach, describe, expect, it, vi } from "vitest";
import { BridgeError, invoke, listen, setTransport, webViewTransport, type BridgeTransport } from "./bridge";

function transportAnswering(reply: unknown): BridgeTransport & { sent: unknown[]; deliver: (e: string, p: unknown) => void } {
  const deliveries = new Set<(e: string, p: unknown) => void>();
  return {
    sent: [],
    post(cmd, args) {
      this.sent.push({ cmd, args });
      return Promise.resolve(reply);
    },
    subscribe(deliver) {
      deliveries.add(deliver);
      return () => deliveries.delete(deliver);
    },
    deliver(event, payload) {
      for (const deliver of deliveries) deliver(event, payload);
    },
  };
}

let restore: (() => void) | null = null;
afterEach(() => {
  restore?.();
  restore = null;
  vi.unstubAllGlobals();
});

describe("invoke", () => {
  it("resolves with the ok value, null included", async () => {
    const transport = transportAnswering({ ok: null });
    restore = setTransport(transport);
    await expect(invoke("close_terminal", { id: "x" })).resolves.toBeNull();
    expect(transport.sent).toEqual([{ cmd: "close_terminal", args: { id: "x" } }]);
  });

  it("rejects with a BridgeError whose message is the native error text unchanged", async () => {
    restore = setTransport(transportAnswering({ err: "Terminal not found" }));
    const failure = invoke("write_terminal", { id: "x", data: "ls\n" });
    await expect(failure).rejects.toBeInstanceOf(BridgeError);
    await expect(failure).rejects.toThrow(/^Terminal not found$/);
  });

  it.each([[null], ["text"], [{}], [42]])("rejects a malformed reply %j", async (reply) => {
    restore = setTransport(transportAnswering(reply));
    await expect(invoke("scan_processes")).rejects.toThrow("malformed reply to scan_processes");
  });
});

describe("listen", () => {
  it("hands each handler only its own event and stops after unsubscribing", () => {
    const transport = transportAnswering({ ok: null });
    restore = setTransport(transport);
    const heard: unknown[] = [];
    const stop = listen("pty-exit", (payload) => heard.push(payload));
    transport.deliver("pty-output", { id: "a", data: "x" });
    transport.deliver("pty-exit", { id: "a", exitCode: 0 });
    stop();
    transport.deliver("pty-exit", { id: "b", exitCode: 1 });
    expect(heard).toEqual([{ id: "a", exitCode: 0 }]);
  });

  it("still calls every handler of a delivery when one unsubscribes another", () => {
    const transport = transportAnswering({ ok: null });
    restore = setTransport(transport);
    const calls: string[] = [];
    let stopSecond = () => {};
    listen("menu-event", () => {
      calls.push("first");
      stopSecond();
    });
    stopSecond = listen("menu-event", () => calls.push("second"));
    transport.deliver("menu-event", "new_tab");
    transport.deliver("menu-event", "new_tab");
    expect(calls).toEqual(["first", "second", "first"]);
  });

  it("keeps delivering to other handlers when one throws", () => {
    const transport = transportAnswering({ ok: null });
    restore = setTransport(transport);
    vi.spyOn(console, "error").mockImplementation(() => {});
    const heard: unknown[] = [];
    listen("menu-event", () => {
      throw new Error("broken view");
    });
    listen("menu-event", (payload) => heard.push(payload));
    transport.deliver("menu-event", "close_tab");
    expect(heard).toEqual(["close_tab"]);
  });

  it("moves its handlers to a newly installed transport", () => {
    const first = transportAnswering({ ok: null });
    restore = setTransport(first);
    const heard: unknown[] = [];
    listen("library-changed", () => heard.push("heard"));
    const second = transportAnswering({ ok: null });
    const back = setTransport(second);
    first.deliver("library-changed", null);
    second.deliver("library-changed", null);
    back();
    expect(heard).toEqual(["heard"]);
  });
});

// The page's window, with a stand-in for the native relay when `answer` is given: it takes each
// call and answers it with the outcome `answer` returns for it, after the call has returned.
function pageWindow(answer?: (call: { id: number; cmd: string; args: unknown }) => Record<string, unknown>) {
  const target = new EventTarget();
  vi.stubGlobal("addEventListener", target.addEventListener.bind(target));
  vi.stubGlobal("removeEventListener", target.removeEventListener.bind(target));
  vi.stubGlobal("dispatchEvent", target.dispatchEvent.bind(target));
  const calls: unknown[] = [];
  if (answer) {
    target.addEventListener("pimlet-call", (event) => {
      event.preventDefault();
      const call = JSON.parse((event as CustomEvent<string>).detail);
      calls.push(call);
      const detail = JSON.stringify({ id: call.id, ...answer(call) });
      queueMicrotask(() => target.dispatchEvent(new CustomEvent("pimlet-reply", { detail })));
    });
  }
  return { target, calls };
}

describe("webViewTransport", () => {
  it("carries { cmd, args } to the relay, resolves its reply and hears pimlet-event DOM events", async () => {
    const { target, calls } = pageWindow(() => ({ reply: { ok: "id-1" } }));
    restore = setTransport(webViewTransport());

    await expect(invoke("create_terminal_in", { cwd: "/tmp" })).resolves.toBe("id-1");
    expect(calls).toEqual([{ id: expect.any(Number), cmd: "create_terminal_in", args: { cwd: "/tmp" } }]);

    const heard: unknown[] = [];
    listen("pty-output", (payload) => heard.push(payload));
    target.dispatchEvent(new CustomEvent("pimlet-event", { detail: { event: "pty-output", payload: { id: "id-1", data: "hi" } } }));
    target.dispatchEvent(new CustomEvent("pimlet-event", { detail: "not an event record" }));
    expect(heard).toEqual([{ id: "id-1", data: "hi" }]);
  });

  it("gives every call its own reply, whatever else the window hears", async () => {
    const { target } = pageWindow((call) => ({ reply: { ok: call.args } }));
    restore = setTransport(webViewTransport());
    for (const detail of ["not JSON", JSON.stringify({ id: 999, reply: { ok: 1 } }), JSON.stringify(null)]) {
      target.dispatchEvent(new CustomEvent("pimlet-reply", { detail }));
    }
    const answers = await Promise.all([invoke("a", { n: 1 }), invoke("b", { n: 2 }), invoke("c", { n: 3 })]);
    expect(answers).toEqual([{ n: 1 }, { n: 2 }, { n: 3 }]);
  });

  it.each([
    ["an error value", { reply: { err: "Terminal not found" } }, "Terminal not found", BridgeError],
    ["a failed post", { failed: "reply is not valid JSON" }, "reply is not valid JSON", Error],
    ["no reply", { reply: undefined }, "malformed reply to scan_processes", BridgeError],
  ])("rejects on %s", async (_name, outcome, text, kind) => {
    pageWindow(() => outcome);
    restore = setTransport(webViewTransport());
    const call = invoke("scan_processes");
    await expect(call).rejects.toThrow(text);
    await expect(call).rejects.toBeInstanceOf(kind);
  });

  it.each([
    ["outside a page", false],
    ["in a page no relay serves", true],
  ])("rejects calls %s", async (_name, inPage) => {
    if (inPage) pageWindow();
    restore = setTransport(webViewTransport());
    await expect(invoke("scan_processes")).rejects.toThrow("native bridge unavailable");
  });
});
