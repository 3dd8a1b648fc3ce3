import { useCallback, useSyncExternalStore } from "react";
import type { DetectedProcess } from "../../platform/commands";
import type { ProcessMonitor } from "../../state/processes/process-monitor";
import { useStores } from "./stores-context";

/** The detected processes; while any view uses this, the monitor polls. */
export function useProcesses(): { processes: readonly DetectedProcess[]; monitor: ProcessMonitor } {
  const monitor = useStores().processMonitor;
  const subscribe = useCallback((listener: () => void) => monitor.subscribe(listener), [monitor]);
  const processes = useSyncExternalStore(subscribe, () => monitor.processes);
  return { processes, monitor };
}
