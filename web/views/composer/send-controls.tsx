import { SendIcon } from "./composer-icons";

/** Send while the tab is free; queue or stop while its agent is busy. */
export function SendControls(props: {
  busy: boolean;
  draftBlank: boolean;
  hasAttachments: boolean;
  onSubmit: () => void;
  onStop: () => void;
}) {
  if (props.busy) {
    return (
      <>
        <button
          type="button"
          className="send-button send-button-queue"
          title="Add to queue"
          aria-label="Add to queue"
          disabled={props.draftBlank}
          onClick={props.onSubmit}
        >
          +
        </button>
        <button type="button" className="send-button send-button-stop" title="Stop (Ctrl+C)" aria-label="Stop" onClick={props.onStop}>
          ■
        </button>
      </>
    );
  }
  return (
    <button
      type="button"
      className="send-button"
      title={props.hasAttachments ? "Send with attachments" : "Send"}
      disabled={props.draftBlank}
      onClick={props.onSubmit}
    >
      <SendIcon />
    </button>
  );
}
