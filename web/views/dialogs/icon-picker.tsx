import { useEffect, useRef } from "react";
import { COMMAND_ICONS } from "../../state/library/command-library";

/**
 * The icon button and its emoji grid. Whether the grid is open belongs to the editor, whose
 * Escape key closes the grid before it cancels the dialog.
 */
export function IconPicker(props: { icon: string; open: boolean; onOpenChange: (open: boolean) => void; onPick: (icon: string) => void }) {
  const { open, onOpenChange } = props;
  const pickerRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const closeOnOutsidePress = (event: MouseEvent) => {
      if (!pickerRef.current?.contains(event.target as Node)) onOpenChange(false);
    };
    document.addEventListener("mousedown", closeOnOutsidePress);
    return () => document.removeEventListener("mousedown", closeOnOutsidePress);
  }, [open, onOpenChange]);

  return (
    <div className="cmdsheet-icon-picker" ref={pickerRef}>
      <button type="button" className="cmdsheet-icon-btn" title="Pick icon" aria-label="Pick icon" onClick={() => onOpenChange(!open)}>
        {props.icon}
      </button>
      {open && (
        <div className="cmdsheet-emoji-popover">
          {COMMAND_ICONS.map((icon) => (
            <button
              key={icon}
              type="button"
              className={icon === props.icon ? "cmdsheet-emoji-option selected" : "cmdsheet-emoji-option"}
              onClick={() => {
                props.onPick(icon);
                onOpenChange(false);
              }}
            >
              {icon}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
