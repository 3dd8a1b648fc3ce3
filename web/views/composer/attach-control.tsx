import { useRef } from "react";
import { AttachPicker } from "../attach/attach-picker";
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

  const toggle = () => {
    const wasOpen = openAtPress.current ?? props.pickerOpen;
    openAtPress.current = null;
    props.onPickerOpenChange(!wasOpen);
  };

  return (
    <div className="send-bar-attach-wrap">
      <button
        type="button"
        className={"send-bar-attach" + (hasAttachments ? " has-attachments" : "")}
        title="Attach terminals or files (Ctrl+Shift+A)"
        onMouseDown={() => {
          openAtPress.current = props.pickerOpen;
        }}
        onClick={toggle}
      >
        <AttachIcon />
        {hasAttachments && <span className="send-bar-attach-badge">{props.count}</span>}
      </button>
      {props.pickerOpen && <AttachPicker tabId={props.tabId} onClose={() => props.onPickerOpenChange(false)} />}
    </div>
  );
}
