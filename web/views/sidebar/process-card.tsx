import { useState } from "react";
import type { DetectedProcess } from "../../platform/commands";
import { localAddress, type ProcessMonitor } from "../../state/processes/process-monitor";
import type { Tab } from "../../state/tabs/tab-records";
import { useTabList } from "../bindings/use-tabs";
import { formatDuration } from "./durations";
import type { PoliteStopMarks } from "./polite-stop-marks";
import { ProcessConfirm, type ProcessConfirmation } from "./process-confirm";
import { ProcessSource } from "./process-source";
import { decideStop } from "./stop-decision";

/** The first tab whose terminal id, or whose own id, is the one the process was found under. */
export function sourceTabOf(tabs: readonly Tab[], sourceTabId: string): Tab | undefined {
  return tabs.find((tab) => tab.ptyId === sourceTabId || tab.id === sourceTabId);
}

interface ProcessCardProps {
  process: DetectedProcess;
  monitor: ProcessMonitor;
  politeStops: PoliteStopMarks;
}

// Stop and open failures are not shown: the monitor's next scan tells what is true.
const ignore = () => {};

export function ProcessCard({ process, monitor, politeStops }: ProcessCardProps) {
  const tabs = useTabList();
  const [confirmation, setConfirmation] = useState<ProcessConfirmation | null>(null);
  const politeStopSent = politeStops.has(process.pid);
  const source = sourceTabOf(tabs, process.source_tab_id);

  const stopPolitely = () => {
    politeStops.mark(process.pid);
    monitor.kill(process.pid, false).catch(ignore);
  };

  const onStop = () => {
    switch (decideStop({ politeStopSent, uptimeSecs: process.uptime_secs })) {
      case "confirmForcedStop":
        setConfirmation("forcedStop");
        break;
      case "confirmPoliteStop":
        setConfirmation("politeStop");
        break;
      case "stopPolitelyNow":
        stopPolitely();
        break;
    }
  };

  const onConfirm = () => {
    if (confirmation === "forcedStop") monitor.kill(process.pid, true).catch(ignore);
    else stopPolitely();
    setConfirmation(null);
  };

  return (
    <div className="sb-process-card">
      <div className="sb-process-top">
        <span className="sb-process-cmd">{process.command}</span>
        {process.ports.length > 0 && (
          <div className="sb-process-ports">
            {process.ports.map((port) => (
              <button
                key={port}
                type="button"
                className="sb-port-pill"
                title={`Open ${localAddress(port)}`}
                onClick={() => monitor.openPort(port).catch(ignore)}
              >
                :{port}
              </button>
            ))}
          </div>
        )}
        <button
          type="button"
          className="sb-process-kill"
          title={politeStopSent ? "Force stop (SIGKILL)" : "Stop process"}
          aria-label={politeStopSent ? "Force stop (SIGKILL)" : "Stop process"}
          onClick={onStop}
        >
          ×
        </button>
      </div>
      <div className="sb-process-sub">{process.full_command}</div>
      <div className="sb-process-meta">
        {source && <ProcessSource tabId={source.id} />}
        <span className="sb-process-uptime">Running {formatDuration(process.uptime_secs)}</span>
      </div>
      {confirmation && (
        <ProcessConfirm
          kind={confirmation}
          command={process.command}
          onCancel={() => setConfirmation(null)}
          onConfirm={onConfirm}
        />
      )}
    </div>
  );
}
