import { useEffect, useState } from "react";
import { rescanWhenProgramsEnd } from "../../state/processes/process-rescan";
import { useProcesses } from "../bindings/use-processes";
import { useTabManager } from "../bindings/use-tabs";
import { ChangesPage } from "../changes/changes-page";
import { AttentionStrip } from "./attention-strip";
import { LibraryPage } from "./library-page";
import { PageSwitcher } from "./page-switcher";
import { usePoliteStopMarks } from "./polite-stop-marks";
import { SessionsPage } from "./sessions-page";
import { ShowSidebarPage } from "./show-sidebar-page";
import { SidebarFooter } from "./sidebar-footer";
import type { SidebarPageId } from "./sidebar-pages";

/**
 * The main window's left column. It subscribes to the process monitor itself, so the polling
 * goes on whichever page is shown and while the sidebar is hidden.
 */
export function Sidebar() {
  const [page, setPage] = useState<SidebarPageId>("sessions");
  const { processes, monitor } = useProcesses();
  const manager = useTabManager();
  useEffect(() => rescanWhenProgramsEnd(manager, () => monitor.rescan()), [manager, monitor]);
  const politeStops = usePoliteStopMarks();
  return (
    <div className="sidebar glass-sidebar">
      <PageSwitcher page={page} onChange={setPage} />
      <AttentionStrip />
      <div className="sb-content">
        <ShowSidebarPage.Provider value={setPage}>
          {page === "sessions" && <SessionsPage processes={processes} monitor={monitor} politeStops={politeStops} />}
          {page === "library" && <LibraryPage />}
          {page === "changes" && <ChangesPage />}
        </ShowSidebarPage.Provider>
      </div>
      <SidebarFooter />
    </div>
  );
}
