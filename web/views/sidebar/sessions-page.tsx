import type { DetectedProcess } from "../../platform/commands";
import type { ProcessMonitor } from "../../state/processes/process-monitor";
import { TAB_LIMIT_MESSAGE } from "../../state/tabs/tab-caps";
import { createTabFromView } from "../bindings/tab-actions";
import { useCanCreateTab, useTabManager } from "../bindings/use-tabs";
import { CountBadge } from "../shared/count-badge";
import { KEY_HINTS } from "../shared/key-hints";
import type { PoliteStopMarks } from "./polite-stop-marks";
import { ProcessCard } from "./process-card";
import { SessionCardList } from "./session-card-list";
import { SidebarSection } from "./sidebar-section";

function SessionsSection() {
  const manager = useTabManager();
  const canCreate = useCanCreateTab();
  const newTerminal = (
    <button
      type="button"
      className="sb-icon-btn"
      title={canCreate ? `New terminal (${KEY_HINTS.newTerminal})` : TAB_LIMIT_MESSAGE}
      aria-label="New terminal"
      disabled={!canCreate}
      onClick={() => createTabFromView(manager)}
    >
      +
    </button>
  );
  return (
    <SidebarSection title="Sessions" controls={newTerminal}>
      <SessionCardList />
    </SidebarSection>
  );
}

function ProcessesSection({ processes, monitor, politeStops }: SessionsPageProps) {
  return (
    <SidebarSection title="Processes" controls={processes.length > 0 ? <CountBadge count={processes.length} /> : null}>
      {processes.length === 0 ? (
        <div className="sb-empty">No active processes</div>
      ) : (
        <div className="sb-card-list">
          {processes.map((process) => (
            <ProcessCard key={process.pid} process={process} monitor={monitor} politeStops={politeStops} />
          ))}
        </div>
      )}
    </SidebarSection>
  );
}

export interface SessionsPageProps {
  processes: readonly DetectedProcess[];
  monitor: ProcessMonitor;
  politeStops: PoliteStopMarks;
}

export function SessionsPage(props: SessionsPageProps) {
  return (
    <>
      <SessionsSection />
      <ProcessesSection {...props} />
    </>
  );
}
