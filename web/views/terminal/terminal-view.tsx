import { useCallback, useRef } from "react";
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
  const { scrollRef, showScrollButton, onScroll, stopFollowing, scrollToEnd } = useFollowOutput();

  // The lines unfold below the button the user pressed, and the view stays on them.
  const expand = useCallback(
    (message: TabMessage) => {
      stopFollowing();
      message.collapsed = false;
      session?.notifyContent();
    },
    [session, stopFollowing],
  );

  if (!tab) return null;
  const tabColor = themeColor(tab.color);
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
            {drawn.map((message) => (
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
            ))}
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
