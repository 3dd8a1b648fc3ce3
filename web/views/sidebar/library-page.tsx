import { CommandsSection } from "./commands-section";
import { HistoryList } from "./history-list";
import { SidebarSection } from "./sidebar-section";

export function LibraryPage() {
  return (
    <>
      <CommandsSection />
      <SidebarSection title="History">
        <HistoryList />
      </SidebarSection>
    </>
  );
}
