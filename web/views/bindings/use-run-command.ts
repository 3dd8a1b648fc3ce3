import { useCallback } from "react";
import { sendCommand } from "../../state/transcript/output-pipeline";
import { useTabManager } from "./use-tabs";

/**
 * Sends a command to the active tab at once, whatever that tab is doing: the sidebar and the
 * palette never queue. Without an active tab it does nothing.
 */
export function useRunCommand(): (text: string) => void {
  const manager = useTabManager();
  return useCallback(
    (text: string) => {
      const session = manager.activeSession;
      if (!session) return;
      sendCommand(session, text).catch((error: unknown) => console.warn("Failed to send command:", error));
    },
    [manager],
  );
}
