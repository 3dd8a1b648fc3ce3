import { useCallback, useEffect, useRef } from "react";
import type { TabMessage } from "../../state/tabs/tab-records";
import { useTabContent, useTabSession } from "../bindings/use-tabs";
import { EmptyState } from "../empty-state/empty-state";
import { useThemeColor } from "../shared/theme-color";
import { drawnMessages } from "./drawn-messages";
import { LiveTerminal } from "./live-terminal";
import { MessageEntry } from "./message-entry";
import { useTranscriptContrast } from "./terminal-colors";
import { useTerminalSize } from "./use-terminal-size";
import { useFollowOutput } from "./use-follow-output";
import { CommandBlock } from "./command-block";
import { blockBeside, transcriptItems } from "./command-blocks";
import { useEarlierItemsLater } from "./use-earlier-items-later";

function StreamingDots() {
  return (
    <div className="streaming-dots">
      <span />
      <span />
      <span />
    </div>
  );
}

/** A tab's transcript: the commands sent, the output they produced and the tab's notices. */
export function TerminalView({ tabId, position }: { tabId: string; position: number }) {
  const tab = useTabContent(tabId);
  const session = useTabSession(tabId);
  const themeColor = useThemeColor();
  const contrast = useTranscriptContrast();
  const paneRef = useRef<HTMLDivElement>(null);
  const screen = tab?.fullScreen || tab?.showTerminal ? session?.terminal.screen : undefined;
  useTerminalSize(paneRef, session, screen !== undefined);

  const messages = tab?.messages ?? [];
  const drawn = drawnMessages(messages);
  const last = messages.at(-1);
  const { scrollRef: followRef, showScrollButton, onScroll, stopFollowing, scrollToEnd } = useFollowOutput();
  const scrollElement = useRef<HTMLDivElement | null>(null);
  const scrollRef = useCallback(
    (element: HTMLDivElement | null) => {
      scrollElement.current = element;
      return followRef(element);
    },
    [followRef],
  );
  const items = transcriptItems(drawn);
  const hiddenItems = useEarlierItemsLater(items.length, scrollElement);

  // The lines unfold below the button the user pressed, and the view stays on them.
  const expand = useCallback(
    (message: TabMessage) => {
      stopFollowing();
      message.collapsed = false;
      session?.notifyContent();
    },
    [session, stopFollowing],
  );

  // Ctrl+Shift+Up and Down go from block to block, and from the composer up to the last one.
  useEffect(() => {
    const pane = paneRef.current?.closest<HTMLElement>(".grid-pane") ?? paneRef.current;
    if (!pane) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (!event.ctrlKey || !event.shiftKey || event.altKey || event.metaKey) return;
      if (event.key !== "ArrowUp" && event.key !== "ArrowDown") return;
      const blocks = [...pane.querySelectorAll<HTMLElement>(".command-block")];
      const next = blockBeside(blocks, document.activeElement, event.key === "ArrowUp" ? -1 : 1);
      event.preventDefault();
      event.stopPropagation();
      next?.focus();
      next?.scrollIntoView({ block: "nearest" });
    };
    pane.addEventListener("keydown", onKeyDown, true);
    return () => pane.removeEventListener("keydown", onKeyDown, true);
  }, [tab !== undefined]);

  if (!tab) return null;
  const tabColor = themeColor(tab.color);
  const entry = (message: TabMessage) => (
    <MessageEntry
      key={message.id}
      message={message}
      tabColor={tabColor}
      onExpand={expand}
      contrast={contrast}
      cacheVersion={message._cacheVersion ?? 0}
      collapsed={message.collapsed ?? false}
      isComplete={message.isComplete}
      textLength={message.textLength ?? message.text.length}
    />
  );
  const streaming = last !== undefined && last.kind === "output" && !last.isComplete;

  if (screen) {
    return (
      <div className="terminal-pane terminal-pane-live" ref={paneRef}>
        <LiveTerminal terminal={screen.terminal} />
      </div>
    );
  }

  return (
    <div className="terminal-pane" ref={paneRef}>
      <div className="terminal-scroll" ref={scrollRef} onScroll={onScroll}>
        {drawn.length === 0 ? (
          <EmptyState name={tab.name} position={position} />
        ) : (
          <div className="message-list">
            {items.slice(hiddenItems).map((item) =>
              item.kind === "message" ? (
                entry(item.message)
              ) : (
                <CommandBlock key={item.command.id} tabId={tabId} command={item.command} outputs={item.outputs}>
                  {entry(item.command)}
                  {item.outputs.map(entry)}
                </CommandBlock>
              ),
            )}
            {streaming && <StreamingDots />}
          </div>
        )}
      </div>
      {showScrollButton && (
        <button type="button" className="scroll-bottom-btn" aria-label="Scroll to the end" onClick={scrollToEnd}>
          ↓
        </button>
      )}
    </div>
  );
}
