import { useEffect } from "react";
import { useLibrary } from "../bindings/use-library";
import { CommandsSection } from "./commands-section";
import { HistoryList } from "./history-list";
import { SidebarSection } from "./sidebar-section";

export function LibraryPage() {
  const { library } = useLibrary();
  // Commands and folders saved in the editor windows show up at once.
  useEffect(() => library.followLibraryChanges(), [library]);
  return (
    <>
      <CommandsSection />
      <SidebarSection title="History">
        <HistoryList />
      </SidebarSection>
    </>
  );
}
