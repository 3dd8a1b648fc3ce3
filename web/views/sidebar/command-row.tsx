import type { MouseEvent } from "react";
import { openEditCommand } from "../../state/tabs/child-windows";
import type { SavedCommand } from "../../state/library/command-library";
import { useLibrary } from "../bindings/use-library";
import { useThemeColor } from "../shared/theme-color";
import { pressableProps } from "../shared/pressable";
import { DeleteCommandButton } from "./delete-command-button";

/** Keeps a click on one of the row's actions from also running the command. */
function actionClick(action: () => void) {
  return (event: MouseEvent<HTMLButtonElement>) => {
    event.stopPropagation();
    action();
  };
}

export function CommandRow({ command, onRun }: { command: SavedCommand; onRun: (text: string) => void }) {
  const { library } = useLibrary();
  const adjust = useThemeColor();
  return (
    <div
      className="sb-command-row"
      {...pressableProps(() => onRun(command.command))}
      aria-label={`Run ${command.name}: ${command.command}`}
      onClick={() => onRun(command.command)}
    >
      <span className="sb-command-icon" style={{ color: adjust(command.color) }}>
        {command.icon}
      </span>
      <div className="sb-command-text">
        <span className="sb-command-name">{command.name}</span>
        {command.description !== "" && <span className="sb-command-desc">{command.description}</span>}
      </div>
      <div className="sb-command-actions">
        <button
          type="button"
          className={command.pinned ? "sb-command-pin active" : "sb-command-pin"}
          title={command.pinned ? "Unpin from terminals" : "Pin as quick action"}
          aria-label={command.pinned ? "Unpin from terminals" : "Pin as quick action"}
          aria-pressed={command.pinned}
          onClick={actionClick(() => library.togglePin(command.id))}
        >
          📌
        </button>
        <button
          type="button"
          className="sb-command-edit"
          title="Edit"
          aria-label={`Edit ${command.name}`}
          onClick={actionClick(() => {
            openEditCommand(command.id).catch((error: unknown) => console.warn("Failed to open the editor:", error));
          })}
        >
          ✎
        </button>
        <DeleteCommandButton onDelete={() => library.deleteCommand(command.id)} />
      </div>
    </div>
  );
}
