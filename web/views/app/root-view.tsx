import { EditCommandView } from "../dialogs/edit-command-view";
import { NewCommandView } from "../dialogs/new-command-view";
import { NewFolderView } from "../dialogs/new-folder-view";
import { SettingsView } from "../dialogs/settings-view";
import { MainView } from "./main-view";
import { OverflowView } from "./overflow-view";
import type { WindowRole } from "./window-role";

export function RootView({ role }: { role: WindowRole }) {
  switch (role) {
    case "overflow":
      return <OverflowView />;
    case "settings":
      return <SettingsView />;
    case "new-command":
      return <NewCommandView />;
    case "edit-command":
      return <EditCommandView />;
    case "new-folder":
      return <NewFolderView />;
    case "main":
      return <MainView />;
  }
}
