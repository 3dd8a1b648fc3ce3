import { openNewCommand, openNewFolder } from "../../state/tabs/child-windows";
import { useLibrary } from "../bindings/use-library";
import { CommandRow } from "./command-row";
import { useRunCommand } from "../bindings/use-run-command";
import { SidebarSection } from "./sidebar-section";

function logOpenFailure(error: unknown) {
  console.warn("Failed to open window:", error);
}

export function CommandsSection() {
  // `commands` and `folders` are read so that every library change redraws the section.
  const { library, folders } = useLibrary();
  const run = useRunCommand();
  const looseCommands = library.commandsIn(null);
  const controls = (
    <div className="sb-section-controls">
      <button type="button" className="sb-icon-btn" title="New folder" aria-label="New folder" onClick={() => void openNewFolder().catch(logOpenFailure)}>
        ⌸
      </button>
      <button type="button" className="sb-icon-btn" title="New command" aria-label="New command" onClick={() => void openNewCommand().catch(logOpenFailure)}>
        +
      </button>
    </div>
  );
  return (
    <SidebarSection title="Commands" controls={controls}>
      {looseCommands.length === 0 && folders.length === 0 ? (
        <div className="sb-empty">No saved commands yet</div>
      ) : (
        <>
          {looseCommands.map((command) => (
            <CommandRow key={command.id} command={command} onRun={run} />
          ))}
          {folders.map((folder) => (
            <details key={folder.id} className="sb-folder">
              <summary className="sb-folder-header">{folder.name}</summary>
              {library.commandsIn(folder.id).map((command) => (
                <CommandRow key={command.id} command={command} onRun={run} />
              ))}
            </details>
          ))}
        </>
      )}
    </SidebarSection>
  );
}
