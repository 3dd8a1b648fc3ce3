import { useEffect, useEffectEvent, useId, useRef, useState } from "react";
import { openFileDialog } from "../../platform/dialog";
import { useTabList, useTabManager } from "../bindings/use-tabs";
import { Popover, type PopoverProps } from "../shared/popover";
import { attachFiles, attachTerminalsTo, attachWorktreeChangesTo } from "../../state/attachments/attachments";
import { changesAttachmentName } from "../../state/attachments/worktree-changes-capture";
import { AttachPickerRow } from "./attach-picker-row";

export interface AttachPickerProps {
  tabId: string;
  onClose: () => void;
  /** The attach button's box: the picker opens above it, or below when there is more room. */
  anchor: PopoverProps["anchor"];
  id?: string;
}

/** The composer's popover for attaching other terminals' output or files to the next prompt. */
export function AttachPicker({ tabId, onClose, anchor, id }: AttachPickerProps) {
  const manager = useTabManager();
  const candidates = useTabList().filter((tab) => tab.id !== tabId);
  // Kept in the order the user picked them, which is the order they are attached in.
  const [pickedIds, setPickedIds] = useState<readonly string[]>([]);
  const [focusedIndex, setFocusedIndex] = useState(0);
  const pickerRef = useRef<HTMLDivElement>(null);
  const rowIdPrefix = useId();

  // A tab closed while the picker is open drops out of the selection and the focus range.
  const selectedIds = pickedIds.filter((id) => candidates.some((tab) => tab.id === id));
  const focusedCandidate = candidates[Math.min(focusedIndex, candidates.length - 1)];

  const toggle = (id: string) =>
    setPickedIds((ids) => (ids.includes(id) ? ids.filter((other) => other !== id) : [...ids, id]));

  const attach = (ids: readonly string[]) => {
    const session = manager.session(tabId);
    if (session) attachTerminalsTo(session, ids.map((id) => manager.getTab(id)));
    onClose();
  };

  const attachSelection = () => {
    if (selectedIds.length > 0) attach(selectedIds);
  };

  const browse = async () => {
    try {
      const program = manager.getTab(tabId)?.program;
      const title = program ? `Attach files to ${program}` : "Attach files";
      const paths = await openFileDialog({ title, multiple: true });
      if (paths.length === 0) return;
      const session = manager.session(tabId);
      if (session) await attachFiles(session, paths);
      onClose();
    } catch (error) {
      console.warn("File picker failed", error);
    }
  };

  const onKeyDown = useEffectEvent((event: KeyboardEvent) => {
    // Enter and Space on one of the picker's own buttons (reached with Tab) press that button.
    const onOwnButton =
      event.target instanceof HTMLElement && event.target.closest("button") !== null && pickerRef.current?.contains(event.target) === true;
    if (onOwnButton && (event.key === "Enter" || event.key === " ")) return;
    const withCommand = event.ctrlKey || event.metaKey;
    const key = event.key.toLowerCase();
    if (withCommand && key === "a") {
      setPickedIds((ids) => [...ids, ...candidates.map((tab) => tab.id).filter((id) => !ids.includes(id))]);
    } else if (withCommand && key === "o") {
      void browse();
    } else if (event.key === "Escape") {
      onClose();
    } else if (event.key === "ArrowDown") {
      setFocusedIndex((index) => Math.max(0, Math.min(index + 1, candidates.length - 1)));
    } else if (event.key === "ArrowUp") {
      setFocusedIndex((index) => Math.max(index - 1, 0));
    } else if (event.key === " ") {
      if (focusedCandidate) toggle(focusedCandidate.id);
    } else if (event.key === "Enter") {
      if (selectedIds.length > 0) attach(selectedIds);
      else if (focusedCandidate) attach([focusedCandidate.id]);
    } else {
      return;
    }
    event.preventDefault();
  });

  const onMouseDown = useEffectEvent((event: MouseEvent) => {
    if (!(event.target instanceof Node) || !pickerRef.current?.contains(event.target)) onClose();
  });

  // The picker takes the focus while open (its list, or its browse button when there is no
  // list) and gives it back to where it was, the composer's field or the attach button.
  useEffect(() => {
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    pickerRef.current?.querySelector<HTMLElement>(".attach-picker-list, .attach-picker-browse")?.focus();
    return () => {
      const focus = document.activeElement;
      if (opener?.isConnected && (focus === null || focus === document.body || pickerRef.current?.contains(focus))) opener.focus();
    };
  }, []);

  useEffect(() => {
    // Keys are taken in the capture phase, so the composer's field sees them already handled
    // (defaultPrevented) instead of sending its text on the same Enter.
    document.addEventListener("keydown", onKeyDown, true);
    document.addEventListener("mousedown", onMouseDown);
    return () => {
      document.removeEventListener("keydown", onKeyDown, true);
      document.removeEventListener("mousedown", onMouseDown);
    };
  }, []);

  return (
    <Popover
      anchor={anchor}
      prefer="above"
      gap={10}
      id={id}
      className="glass-popover attach-picker"
      ref={pickerRef}
      role="dialog"
      aria-label="Attach context"
      onClick={(event) => event.stopPropagation()}
    >
      <div className="attach-picker-header">
        Attach context
        <span className="attach-picker-hint">Terminals or files</span>
      </div>
      {candidates.length === 0 ? (
        <div className="attach-picker-empty">No other terminals to attach</div>
      ) : (
        <>
          <div className="attach-picker-section-label">Terminals</div>
          <div
            className="attach-picker-list"
            role="listbox"
            tabIndex={0}
            aria-label="Terminals"
            aria-multiselectable="true"
            aria-activedescendant={focusedCandidate ? `${rowIdPrefix}-${focusedCandidate.id}` : undefined}
          >
            {candidates.map((candidate, index) => (
              <AttachPickerRow
                key={candidate.id}
                id={`${rowIdPrefix}-${candidate.id}`}
                candidate={candidate}
                selected={selectedIds.includes(candidate.id)}
                focused={candidate === focusedCandidate}
                onToggle={() => toggle(candidate.id)}
                onFocus={() => setFocusedIndex(index)}
              />
            ))}
          </div>
        </>
      )}
      {candidates.some((tab) => tab.worktree) && (
        <>
          <div className="attach-picker-section-label">Changes</div>
          {candidates
            .filter((tab) => tab.worktree)
            .map((tab) => (
              <button
                key={tab.id}
                type="button"
                className="attach-picker-browse attach-picker-changes"
                onClick={() => {
                  const session = manager.session(tabId);
                  if (session) void attachWorktreeChangesTo(session, tab);
                  onClose();
                }}
              >
                <span className="attach-picker-browse-icon" aria-hidden="true">±</span>
                {changesAttachmentName(tab)}
              </button>
            ))}
        </>
      )}
      <button type="button" className="attach-picker-browse" onClick={() => void browse()}>
        <span className="attach-picker-browse-icon" aria-hidden="true">📂</span>
        Browse files…
        <span className="attach-picker-shortcut">Ctrl+O</span>
      </button>
      <div className="attach-picker-footer">
        <span className="attach-picker-count">
          {selectedIds.length > 0 ? `${selectedIds.length} selected` : "Or drag anything here"}
        </span>
        <button type="button" className="sb-sheet-btn" onClick={onClose}>
          Cancel
        </button>
        <button
          type="button"
          className="sb-sheet-btn primary"
          disabled={selectedIds.length === 0}
          onClick={attachSelection}
        >
          Attach
        </button>
      </div>
    </Popover>
  );
}
