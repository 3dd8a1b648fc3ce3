// The two terminal windows tell each other what closing their tabs would end, so that a quit
// asks once, in the main window, about the tabs of both.
import { getForegroundProcess } from "../../platform/commands";
import { emitToAllWindows, listenEvent } from "../../platform/events";
import { windowExists } from "../../platform/windows";
import { OVERFLOW_WINDOW_LABEL } from "../../state/tabs/child-windows";
import { describeEndingWork, workThatWouldEnd, type EndingWorkSource } from "../../state/tabs/ending-work";
import type { Scheduler } from "../../state/shared/scheduler";

/** How long the main window waits for the overflow window's answer before asking without it. */
export const WOULD_END_ANSWER_MS = 1000;

/** What this window's tabs would lose, one line each as the question says it. */
export async function linesOfWindow(source: EndingWorkSource): Promise<string[]> {
  return (await workThatWouldEnd(source, getForegroundProcess)).map(describeEndingWork);
}

/** Answers the main window's question about this window's tabs; returns the unsubscribe function. */
export function answerWhatWouldEnd(source: EndingWorkSource & { readonly windowId: "main" | "overflow" }): () => void {
  return listenEvent("pimlet:what-would-end", ({ requestId }) => {
    void linesOfWindow(source)
      .catch(() => [])
      .then((lines) => emitToAllWindows("pimlet:would-end", { requestId, source: source.windowId, lines }))
      .catch(() => {});
  });
}

/** The overflow window's lines, or none when it is not open or does not answer in time. */
export async function linesOfOverflowWindow(scheduler: Scheduler): Promise<string[]> {
  if (!(await windowExists(OVERFLOW_WINDOW_LABEL))) return [];
  const requestId = crypto.randomUUID();
  return new Promise((resolve) => {
    let timer: unknown = null;
    const stop = listenEvent("pimlet:would-end", (answer) => {
      if (answer.requestId === requestId && answer.source === "overflow") finish(answer.lines);
    });
    function finish(lines: string[]) {
      stop();
      if (timer !== null) scheduler.clearTimeout(timer);
      resolve(lines);
    }
    timer = scheduler.setTimeout(() => finish([]), WOULD_END_ANSWER_MS);
    emitToAllWindows("pimlet:what-would-end", { requestId }).catch(() => finish([]));
  });
}
