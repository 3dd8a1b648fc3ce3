import { SendIcon } from "./composer-icons";

/**
 * Send while the tab is free; while it is busy, stop, and queue, or send to the program in
 * front when it waits for input.
 */
export function SendControls(props: {
  busy: boolean;
  /** The program that takes a send at once although the tab is busy. */
  sendTo: string | null;
  draftBlank: boolean;
  hasAttachments: boolean;
  onSubmit: () => void;
  onStop: () => void;
}) {
  if (props.busy) {
    const sendTo = props.sendTo === null ? null : `Send to ${props.sendTo}`;
    return (
      <>
        <button
          type="button"
          className={sendTo === null ? "send-button send-button-queue" : "send-button"}
          title={sendTo ?? "Add to queue"}
          aria-label={sendTo ?? "Add to queue"}
          disabled={props.draftBlank}
          onClick={props.onSubmit}
        >
          {sendTo === null ? "+" : <SendIcon />}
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
