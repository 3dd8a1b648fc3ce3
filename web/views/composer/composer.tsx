import { useMemo, useRef, useState, type KeyboardEvent } from "react";
import { controlsFromPictures, showControls } from "../../state/terminal/control-characters";
import { attachFiles, attachTerminalsTo } from "../../state/attachments/attachments";
import { isBusy } from "../../state/tabs/tab-records";
import { inputTarget } from "../../state/terminal/input-watch";
import { AttachmentChips } from "../attach/attachment-chips";
import { useLibrary } from "../bindings/use-library";
import { useActiveTabId, useTabContent, useTabManager, useTabSession } from "../bindings/use-tabs";
import { AttachControl } from "./attach-control";
import { ChipRow } from "./chip-row";
import { copiesSelection, eraseBeforeCaret } from "./composer-keys";
import { composerPlaceholder } from "./composer-placeholder";
import { sentText } from "./sent-text";
import { replyChipsFor } from "./reply-chips";
import { RestartNotice } from "./restart-notice";
import { SendControls } from "./send-controls";
import { interruptTab, sendOrQueue } from "./send-or-queue";
import { tabDropHandlers } from "./tab-drop-handlers";
import { useAttachShortcut } from "./use-attach-shortcut";
import { useCommandRecall } from "./use-command-recall";
import { useDraftMark } from "./use-draft-mark";
import { useFileDrop } from "./use-file-drop";
import { useFittedHeight } from "./use-fitted-height";

/** Where the user types to a tab: the send bar with its chips, attachments and drop target. */
export function Composer({ tabId, compact }: { tabId: string; compact: boolean }) {
  const tab = useTabContent(tabId);
  const manager = useTabManager();
  const session = useTabSession(tabId);
  const isActive = useActiveTabId() === tabId;
  const { library, commands } = useLibrary();
  // `commands` is replaced on every library change, so it stands for the pinned list's version.
  const pinned = useMemo(() => library.pinnedCommands(), [library, commands]);

  const [draft, setDraft] = useState("");
  useDraftMark(manager, tabId, draft);
  const fieldRef = useRef<HTMLTextAreaElement>(null);
  useFittedHeight(fieldRef, draft);
  const recall = useCommandRecall(tabId, isActive, fieldRef, setDraft);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [dropHovering, setDropHovering] = useState(false);

  // Only the active tab's composer answers window-wide shortcuts and file drops.
  useAttachShortcut(isActive, () => setPickerOpen(true));
  useFileDrop(isActive, (event) => {
    if (event.type === "over") {
      setDropHovering(true);
      return;
    }
    setDropHovering(false);
    if (event.type === "drop" && event.paths.length > 0 && session) {
      attachFiles(session, event.paths).catch((error: unknown) => console.warn("Failed to attach files:", error));
    }
  });

  if (!tab || !session) return null;

  const target = inputTarget(session);
  const busy = isBusy(tab.state);
  const secret = target.kind === "program" && target.secret;
  const replyChips = replyChipsFor(tab.state);
  const attachmentCount = tab.attachments.length;
  const send = (text: string) => sendOrQueue(session, text);
  const stop = () => interruptTab(session);

  const submit = () => {
    if (draft.trim() === "") return;
    const text = sentText(controlsFromPictures(draft), secret);
    setDraft("");
    // Not sent (context a shell would run, or a question answered no): the text comes back.
    void send(text).then((taken) => {
      if (!taken && !secret) setDraft((current) => (current === "" ? showControls(text) : current));
    });
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    // An open attach picker takes its keys first (Enter attaches there), and marks them handled.
    if (event.nativeEvent.defaultPrevented) return;
    if (recall.onKeyDown(event)) return;
    if (eraseBeforeCaret(event, event.currentTarget)) return;
    if (event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      submit();
    } else if (event.key === "c" && event.ctrlKey && !copiesSelection(event.currentTarget)) {
      event.preventDefault();
      stop();
    }
  };

  const wrapClass = "send-bar-wrap" + (compact ? " send-bar-wrap-compact" : "") + (dropHovering ? " drop-target" : "");

  return (
    <div
      className={wrapClass}
      {...tabDropHandlers(tabId, setDropHovering, (sourceTabId) => attachTerminalsTo(session, [manager.getTab(sourceTabId)]))}
    >
      {dropHovering && (
        <div className="send-bar-drop-overlay">
          <span className="send-bar-drop-icon">📎</span>
          <span>Drop to attach</span>
        </div>
      )}
      {tab.terminalExited && <RestartNotice manager={manager} tabId={tabId} />}
      <AttachmentChips tabId={tabId} />
      {(pinned.length > 0 || replyChips.length > 0) && (
        <ChipRow pinned={pinned} replyChips={replyChips} compact={compact} draft={draft} onSend={send} />
      )}
      {tab.composerNotice ? (
        <div className="composer-notice" role="status">
          {tab.composerNotice}
        </div>
      ) : null}
      <div className={"send-bar" + (compact ? " send-bar-compact" : "")}>
        <AttachControl
          tabId={tabId}
          count={attachmentCount}
          pickerOpen={pickerOpen}
          onPickerOpenChange={setPickerOpen}
        />
        <textarea
          ref={fieldRef}
          className={secret ? "send-input send-input-secret" : "send-input"}
          rows={1}
          placeholder={composerPlaceholder(tab, target)}
          spellCheck={!secret}
          autoComplete="off"
          aria-label={secret ? "Hidden answer" : undefined}
          value={draft}
          onChange={(event) => setDraft(showControls(event.target.value))}
          onKeyDown={onKeyDown}
        />
        {recall.search}
        <SendControls
          busy={busy}
          sendTo={target.kind === "program" ? target.name : null}
          draftBlank={draft.trim() === ""}
          hasAttachments={attachmentCount > 0}
          onSubmit={submit}
          onStop={stop}
        />
      </div>
    </div>
  );
}
