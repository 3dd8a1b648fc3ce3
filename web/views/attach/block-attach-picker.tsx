import { useEffect, useEffectEvent, useRef, type CSSProperties } from "react";
import { useTabList } from "../bindings/use-tabs";
import { Popover, type PopoverProps } from "../shared/popover";
import { menuKeyTarget } from "../shared/roving-focus";
import { useThemeColor } from "../shared/theme-color";

export interface BlockAttachPickerProps {
  /** The tab the block is in, named first as "this tab". */
  sourceTabId: string;
  anchor: PopoverProps["anchor"];
  onPick: (targetTabId: string) => void;
  onClose: () => void;
}

/** "Attach to…" of a command block: the window's tabs, any of whose next prompt takes the block's output. */
export function BlockAttachPicker({ sourceTabId, anchor, onPick, onClose }: BlockAttachPickerProps) {
  const tabs = useTabList();
  const themeColor = useThemeColor();
  const pickerRef = useRef<HTMLDivElement>(null);
  const ordered = [...tabs.filter((tab) => tab.id === sourceTabId), ...tabs.filter((tab) => tab.id !== sourceTabId)];

  const buttons = () => [...(pickerRef.current?.querySelectorAll<HTMLButtonElement>(".block-attach-target") ?? [])];

  const onKeyDown = useEffectEvent((event: KeyboardEvent) => {
    if (event.key === "Escape") {
      onClose();
    } else {
      const list = buttons();
      const target = menuKeyTarget(event.key, list.indexOf(document.activeElement as HTMLButtonElement), list.length, "vertical");
      if (target === null) return;
      list[target]?.focus();
    }
    event.preventDefault();
    event.stopPropagation();
  });

  const onMouseDown = useEffectEvent((event: MouseEvent) => {
    if (!(event.target instanceof Node) || !pickerRef.current?.contains(event.target)) onClose();
  });

  useEffect(() => {
    buttons()[0]?.focus();
    pickerRef.current?.addEventListener("keydown", onKeyDown);
    document.addEventListener("mousedown", onMouseDown);
    const picker = pickerRef.current;
    return () => {
      picker?.removeEventListener("keydown", onKeyDown);
      document.removeEventListener("mousedown", onMouseDown);
    };
  }, []);

  return (
    <Popover anchor={anchor} prefer="below" gap={6} className="glass-popover block-attach-picker" ref={pickerRef} role="dialog" aria-label="Attach output to">
      <div className="attach-picker-header">Attach output to</div>
      <div className="block-attach-targets" role="group" aria-label="Tabs">
        {ordered.map((tab) => (
          <button
            key={tab.id}
            type="button"
            className="block-attach-target"
            style={{ "--row-color": themeColor(tab.color) } as CSSProperties}
            aria-label={`Attach to ${tab.name}${tab.id === sourceTabId ? " (this tab)" : ""}`}
            onClick={() => onPick(tab.id)}
          >
            <span className="attach-picker-emoji" aria-hidden="true">{tab.emoji}</span>
            <span className="block-attach-name">{tab.name}</span>
            {tab.id === sourceTabId && <span className="attach-picker-meta">this tab</span>}
          </button>
        ))}
      </div>
    </Popover>
  );
}
