// Shared set-up for the transcript views' tests: a tab's shell driven through the tab manager,
// its frames advanced by the fake timers that `openMainWindow` installs.
import { act } from "@testing-library/react";
import { vi } from "vitest";
import type { TabManager } from "../../state/tabs/tab-manager";
import { handleOutput, sendCommand as sendCommandOf } from "../../state/transcript/output-pipeline";
import type { Tab } from "../../state/tabs/tab-records";

/** Output waits for the next animation frame at most this long. */
const FRAME_MS = 16;

/** Sends a command, and the shell echoes it: its output starts on the line after. */
export async function sendCommand(manager: TabManager, tab: Tab, text: string): Promise<void> {
  await act(async () => {
    await sendCommandOf(manager.session(tab.id)!, text);
  });
  shellPrints(manager, tab, text + "\r\n");
}

/** Output from the shell, flushed into the transcript as one batch, and the frame after it that follows it. */
export function shellPrints(manager: TabManager, tab: Tab, text: string): void {
  act(() => {
    handleOutput(manager.session(tab.id)!, text);
    vi.advanceTimersByTime(FRAME_MS);
  });
  act(() => {
    vi.advanceTimersByTime(FRAME_MS);
  });
}

/** "line 1" to "line <count>", one a line, as a program prints them to a terminal. */
export function numberedLines(count: number, prefix = "line "): string {
  return Array.from({ length: count }, (_, index) => `${prefix}${index + 1}`).join("\r\n");
}
