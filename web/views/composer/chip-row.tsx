import { useCallback, useState, type MouseEvent } from "react";
import type { SavedCommand } from "../../state/command-library";
import { openNewCommand } from "../../state/child-windows";
import { useThemeColor } from "../shared/theme-color";
import { ChipButton } from "./chip-button";
import { ChipMenu, type ChipMenuTarget } from "./chip-menu";
import type { ReplyChip } from "./reply-chips";

/** Quick actions for the pinned commands, the button that saves a new one, and the reply chips. */
export function ChipRow(props: {
  pinned: readonly SavedCommand[];
  replyChips: readonly ReplyChip[];
  compact: boolean;
  draft: string;
  onSend: (text: string) => void;
}) {
  const themeColor = useThemeColor();
  const [menu, setMenu] = useState<ChipMenuTarget | null>(null);
  const closeMenu = useCallback(() => setMenu(null), []);

  const openMenu = (commandId: string) => (event: MouseEvent<HTMLButtonElement>) => {
    event.preventDefault();
    setMenu({ commandId, x: event.clientX, y: event.clientY });
  };

  const saveDraftAsCommand = () => {
    const text = props.draft.trim();
    openNewCommand(text === "" ? undefined : text).catch((error: unknown) =>
      console.warn("Failed to open the new-command window:", error),
    );
  };

  return (
    <div
      style={{
        display: "flex",
        flexWrap: "wrap",
        alignItems: "center",
        gap: props.compact ? 4 : 6,
        padding: props.compact ? "4px 8px" : "6px 10px",
      }}
    >
      {props.pinned.map((command) => (
        <ChipButton
          key={command.id}
          label={command.name}
          icon={command.icon || null}
          tint={themeColor(command.color)}
          onClick={() => props.onSend(command.command)}
          onContextMenu={openMenu(command.id)}
        />
      ))}
      <button type="button" className="quickchip-add" title="Save a new command as a quick action" onClick={saveDraftAsCommand}>
        +
      </button>
      {props.replyChips.map((chip) => (
        <ChipButton key={chip.label} label={chip.label} icon={chip.icon} tint={chip.tint} onClick={() => props.onSend(chip.text)} />
      ))}
      {menu && <ChipMenu target={menu} onClose={closeMenu} />}
    </div>
  );
}
