import { worktreeSummaryLabel } from "../../state/worktrees/worktree-summary";
import { closeButtonClick } from "../bindings/tab-actions";
import { useTabManager, useTabMeta } from "../bindings/use-tabs";
import { Composer } from "../composer/composer";
import { PromptQueueView } from "../queue/prompt-queue-view";
import { InlineNameEditor } from "../shared/inline-name-editor";
import { KEY_HINTS } from "../shared/key-hints";
import { Pill } from "../shared/pill";
import { TerminalView } from "../terminal/terminal-view";
import { TabSwatch } from "./tab-swatch";
import { useTerminalToggleShortcut } from "./use-terminal-toggle-shortcut";

/** The pill's name: the program running in front, else the shell's own name. */
export function shellPillText(program: string | null | undefined, shellName: string | null | undefined): string {
  return program || shellName || "shell";
}

export interface GridPaneProps {
  tabId: string;
  /** 1-based place in the grid. */
  position: number;
  active: boolean;
  canClose: boolean;
  compact: boolean;
}

// The pane itself follows only its tab's meta; the transcript, queue and composer each follow
// the tab's content on their own, so streaming output never redraws the header and strip.
export function GridPane({ tabId, position, active, canClose, compact }: GridPaneProps) {
  const tab = useTabMeta(tabId);
  const manager = useTabManager();
  useTerminalToggleShortcut(active, () => manager.toggleShowTerminal(tabId));
  if (!tab) return null;

  const close = closeButtonClick(manager, tabId);

  return (
    <div
      className={active ? "grid-pane grid-pane-active" : "grid-pane"}
      onClick={() => {
        if (!active) manager.selectTab(tabId);
      }}
    >
      <div className="pane-header" title={tab.title ?? undefined}>
        <TabSwatch tab={tab} />
        <span className="pane-emoji">{tab.emoji}</span>
        <InlineNameEditor
          value={tab.name}
          size="md"
          className="pane-name"
          onChange={(name) => manager.renameTab(tabId, name)}
        />
        {!compact && <span className="pane-cwd">{tab.cwd}</span>}
        {tab.worktreeChanges ? (
          <Pill className="pane-status-changes">
            <span className="pane-status-text">{worktreeSummaryLabel(tab.worktreeChanges)}</span>
          </Pill>
        ) : null}
        <span className="pane-spacer" />
        {tab.hooked && (
          <span className="pane-hooks-mark" title="The agent reports its state through its hooks">
            hooks
          </span>
        )}
        <button
          type="button"
          className={tab.showTerminal ? "pane-terminal-btn active" : "pane-terminal-btn"}
          title={tab.showTerminal ? "Show transcript (Ctrl+`)" : "Show terminal (Ctrl+`)"}
          aria-pressed={tab.showTerminal ?? false}
          onClick={(event) => {
            event.stopPropagation();
            manager.toggleShowTerminal(tabId);
          }}
        >
          {">_"}
        </button>
        {canClose && (
          <button type="button" className="pane-close-btn" title={`Close terminal (${KEY_HINTS.closeTerminal})`} aria-label={`Close ${tab.name}`} onClick={close}>
            ×
          </button>
        )}
      </div>
      <TerminalView tabId={tabId} position={position} />
      <div className="pane-status">
        <Pill>
          <span className="pane-status-glyph">📁</span>
          <span className="pane-status-text">{tab.cwd}</span>
        </Pill>
        {tab.branch ? (
          <Pill>
            <span className="pane-status-glyph">⎇</span>
            <span className="pane-status-text">{tab.branch}</span>
          </Pill>
        ) : null}
        {tab.worktreeChanges ? (
          <Pill className="pane-status-changes">
            <span className="pane-status-text">{worktreeSummaryLabel(tab.worktreeChanges)}</span>
          </Pill>
        ) : null}
        <span className="pane-spacer" />
        <Pill className="pane-status-shell">{shellPillText(tab.program, tab.shellName)}</Pill>
      </div>
      <PromptQueueView tabId={tabId} compact={compact} />
      <Composer tabId={tabId} compact={compact} />
    </div>
  );
}
