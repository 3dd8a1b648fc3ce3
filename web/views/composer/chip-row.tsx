import { useCallback, useState, type KeyboardEvent, type MouseEvent } from "react";
import type { SavedCommand } from "../../state/library/command-library";
import { openNewCommand } from "../../state/tabs/child-windows";
import { boxOf, pointBox } from "../shared/popover";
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
    // The context-menu key arrives as a contextmenu event without a pointer position.
    const fromKeyboard = event.clientX === 0 && event.clientY === 0;
    const anchor = fromKeyboard ? boxOf(event.currentTarget) : pointBox(event.clientX, event.clientY);
    setMenu({ commandId, anchor, opener: event.currentTarget });
  };

  // Shift+F10 is the other keyboard way to a context menu.
  const openMenuByKey = (commandId: string) => (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.key !== "F10" || !event.shiftKey) return;
    event.preventDefault();
    setMenu({ commandId, anchor: boxOf(event.currentTarget), opener: event.currentTarget });
  };

  const saveDraftAsCommand = () => {
    const text = props.draft.trim();
    openNewCommand(text === "" ? undefined : text).catch((error: unknown) =>
      console.warn("Failed to open the new-command window:", error),
    );
  };

  return (
    <div
      className="quickchip-row"
      role="toolbar"
      aria-label="Quick actions"
      style={{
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
          onKeyDown={openMenuByKey(command.id)}
          hasMenu
        />
      ))}
      <button
        type="button"
        className="quickchip-add"
        title="Save a new command as a quick action"
        aria-label="Save a new command as a quick action"
        onClick={saveDraftAsCommand}
      >
        +
      </button>
      {props.replyChips.map((chip) => (
        <ChipButton key={chip.label} label={chip.label} icon={chip.icon} tint={chip.tint} onClick={() => props.onSend(chip.text)} />
      ))}
      {menu && <ChipMenu target={menu} onClose={closeMenu} />}
    </div>
  );
}
