import { useState } from "react";
import type { TabManager } from "../../state/tabs/tab-manager";

/** Shown while the tab's terminal is gone: the shell can start again where the tab was. */
export function RestartNotice({ manager, tabId }: { manager: TabManager; tabId: string }) {
  const [starting, setStarting] = useState(false);
  const restart = () => {
    setStarting(true);
    manager
      .restartShell(tabId)
      .catch((error: unknown) => console.warn("Failed to restart shell:", error))
      .finally(() => setStarting(false));
  };
  return (
    <div className="send-bar-restart" role="status">
      <span className="send-bar-restart-text">The shell has exited.</span>
      <button type="button" className="child-btn primary send-bar-restart-btn" disabled={starting} onClick={restart}>
        Restart shell
      </button>
    </div>
  );
}
