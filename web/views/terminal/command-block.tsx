import { useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { blockAttachment, blockOutputText } from "../../state/attachments/block-capture";
import type { TabMessage } from "../../state/tabs/tab-records";
import { BlockAttachPicker } from "../attach/block-attach-picker";
import { useTabManager } from "../bindings/use-tabs";
import { copyText } from "../changes/copy-text";
import { sendOrQueue } from "../composer/send-or-queue";
import { boxOf } from "../shared/popover";
import { BLOCK_ACTION_KEYS } from "./command-blocks";

export interface CommandBlockProps {
  tabId: string;
  command: TabMessage;
  outputs: TabMessage[];
  children: ReactNode;
}

/**
 * A command and the output it printed, with its actions: on hover, or with the block focused
 * (Ctrl+Shift+Up and Down move between blocks) by their keys.
 */
export function CommandBlock({ tabId, command, outputs, children }: CommandBlockProps) {
  const manager = useTabManager();
  const blockRef = useRef<HTMLDivElement>(null);
  const attachButton = useRef<HTMLButtonElement>(null);
  const [picking, setPicking] = useState(false);
  const [said, setSaid] = useState("");

  const report = (done: Promise<unknown>, success: string) => {
    done.then(
      () => setSaid(success),
      (error: unknown) => {
        console.warn(success + " failed", error);
        setSaid("Could not copy");
      },
    );
  };

  const actions = {
    copyOutput: () => report(copyText(blockOutputText(outputs)), "Copied the output"),
    copyCommand: () => report(copyText(command.text), "Copied the command"),
    // The composer's own send: a busy tab queues it, as it would a typed prompt.
    runAgain: () => {
      const session = manager.session(tabId);
      if (session) void sendOrQueue(session, command.text);
    },
    attach: () => setPicking(true),
  };

  const attachTo = (targetTabId: string) => {
    const source = manager.getTab(tabId);
    const target = manager.getTab(targetTabId);
    setPicking(false);
    blockRef.current?.focus();
    if (!source || !target) return;
    target.attachments.push(blockAttachment(source, command, outputs));
    manager.session(targetTabId)?.notifyContent();
    setSaid(`Attached to ${target.name}`);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget || event.ctrlKey || event.altKey || event.metaKey || event.shiftKey) return;
    const action = (Object.keys(BLOCK_ACTION_KEYS) as (keyof typeof BLOCK_ACTION_KEYS)[]).find((name) => BLOCK_ACTION_KEYS[name] === event.key.toLowerCase());
    if (!action) return;
    event.preventDefault();
    actions[action]();
  };

  return (
    <div
      ref={blockRef}
      className="command-block"
      tabIndex={0}
      role="group"
      aria-label={"Command " + command.text}
      aria-keyshortcuts="O C R A"
      onKeyDown={onKeyDown}
    >
      {children}
      <div className="command-block-actions" role="toolbar" aria-label="Command actions">
        <button type="button" className="command-block-action" title="Copy Output (O)" onClick={actions.copyOutput}>
          Copy Output
        </button>
        <button type="button" className="command-block-action" title="Copy Command (C)" onClick={actions.copyCommand}>
          Copy Command
        </button>
        <button type="button" className="command-block-action" title="Run Again (R)" onClick={actions.runAgain}>
          Run Again
        </button>
        <button
          ref={attachButton}
          type="button"
          className="command-block-action"
          title="Attach to… (A)"
          aria-haspopup="dialog"
          aria-expanded={picking}
          onClick={actions.attach}
        >
          Attach to…
        </button>
      </div>
      <span className="command-block-said" role="status">
        {said}
      </span>
      {picking && (
        <BlockAttachPicker
          sourceTabId={tabId}
          anchor={() => boxOf(attachButton.current)}
          onPick={attachTo}
          onClose={() => {
            setPicking(false);
            blockRef.current?.focus();
          }}
        />
      )}
    </div>
  );
}
