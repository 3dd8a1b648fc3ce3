import { useId, useRef } from "react";
import { AttachPicker } from "../attach/attach-picker";
import { boxOf } from "../shared/popover";
import { AttachIcon } from "./composer-icons";

/** The attach button with its count badge, and the picker it opens above itself. */
export function AttachControl(props: {
  tabId: string;
  count: number;
  pickerOpen: boolean;
  onPickerOpenChange: (open: boolean) => void;
}) {
  const hasAttachments = props.count > 0;
  // The picker closes itself on any press outside it, this button included, before the click
  // arrives; the click must then leave it closed rather than open it again.
  const openAtPress = useRef<boolean | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const pickerId = useId();

  const toggle = () => {
    const wasOpen = openAtPress.current ?? props.pickerOpen;
    openAtPress.current = null;
    props.onPickerOpenChange(!wasOpen);
  };

  return (
    <div className="send-bar-attach-wrap">
      <button
        ref={button}
        type="button"
        className={"send-bar-attach" + (hasAttachments ? " has-attachments" : "")}
        title="Attach terminals or files (Ctrl+Shift+A)"
        aria-label={hasAttachments ? `Attach terminals or files, ${props.count} attached` : "Attach terminals or files"}
        aria-haspopup="dialog"
        aria-expanded={props.pickerOpen}
        aria-controls={props.pickerOpen ? pickerId : undefined}
        onMouseDown={() => {
          openAtPress.current = props.pickerOpen;
        }}
        onClick={toggle}
      >
        <AttachIcon />
        {hasAttachments && <span className="send-bar-attach-badge">{props.count}</span>}
      </button>
      {props.pickerOpen && (
        <AttachPicker
          id={pickerId}
          tabId={props.tabId}
          anchor={() => boxOf(button.current)}
          onClose={() => props.onPickerOpenChange(false)}
        />
      )}
    </div>
  );
}
