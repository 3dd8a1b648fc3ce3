import { worktreeSummaryLabel } from "../../state/worktrees/worktree-summary";
import type { DragEvent, KeyboardEvent } from "react";
import { needsAttention, type Tab } from "../../state/tabs/tab-records";
import { closeButtonClick, closeTabFromView } from "../bindings/tab-actions";
import { useActiveTabId, useTabManager, useTabMeta } from "../bindings/use-tabs";
import { Card } from "../shared/card";
import { CountBadge } from "../shared/count-badge";
import { TAB_DRAG_TYPE } from "../shared/drag-types";
import { InlineNameEditor } from "../shared/inline-name-editor";
import { moveFocusInList } from "../shared/pressable";
import { isActivationKey, reorderStep } from "../shared/roving-focus";
import { statusLabel } from "../shared/status-label";
import { useThemeColor } from "../shared/theme-color";
import { attentionColor } from "./attention-color";
import { TabSwatch } from "./tab-swatch";
import { useShowSidebarPage } from "../sidebar/show-sidebar-page";

function AttentionMarker({ tab }: { tab: Tab }) {
  if (tab.state === "done") return <span className="session-card-done">✓</span>;
  return <CountBadge dot color={attentionColor(tab.state)} />;
}

export interface SessionCardProps {
  tabId: string;
  canClose: boolean;
  /** Moves the tab one place earlier (-1) or later (+1): the keyboard's way to reorder. */
  onMove?: (step: -1 | 1) => void;
}

/** A tab as a card in the sidebar's session list; dragging it onto a composer attaches its output. */
export function SessionCard({ tabId, canClose, onMove }: SessionCardProps) {
  const tab = useTabMeta(tabId);
  const active = useActiveTabId() === tabId;
  const manager = useTabManager();
  const showPage = useShowSidebarPage();
  const adjust = useThemeColor();
  if (!tab) return null;

  const color = adjust(tab.color);
  const status = statusLabel(tab);

  const onDragStart = (event: DragEvent<HTMLDivElement>) => {
    event.dataTransfer.setData(TAB_DRAG_TYPE, tab.id);
    event.dataTransfer.setData("text/plain", `${tab.emoji} ${tab.name}`);
    event.dataTransfer.effectAllowed = "copy";
  };

  const close = closeButtonClick(manager, tabId);

  // Keys on the card itself: Enter or Space selects, the arrows move through the list, Alt with
  // an arrow moves the card, Delete closes. Keys in its swatch or name belong to them.
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (moveFocusInList(event, ".session-card")) return;
    if (event.target !== event.currentTarget) return;
    const step = reorderStep(event);
    if (step !== null) {
      if (!onMove) return;
      event.preventDefault();
      onMove(step);
    } else if (isActivationKey(event.key)) {
      event.preventDefault();
      manager.selectTab(tabId);
    } else if (event.key === "Delete" && canClose) {
      event.preventDefault();
      closeTabFromView(manager, tabId);
    }
  };

  return (
    <Card
      active={active}
      accent={color}
      showBar={active}
      padding="8px 10px 8px 12px"
      className="session-card"
      draggable
      onDragStart={onDragStart}
      onClick={() => manager.selectTab(tabId)}
      control={{
        role: "listitem",
        tabIndex: 0,
        onKeyDown,
        "aria-label": `${tab.emoji} ${tab.name}, ${status.text}`,
        "aria-current": active ? "true" : undefined,
        "aria-keyshortcuts": onMove ? "Alt+ArrowUp Alt+ArrowDown" : undefined,
      }}
    >
      <div className="session-card-head">
        <TabSwatch tab={tab} />
        <span className="session-card-emoji">{tab.emoji}</span>
        <InlineNameEditor value={tab.name} size="sm" onChange={(name) => manager.renameTab(tabId, name)} />
        {!active && needsAttention(tab.state) && <AttentionMarker tab={tab} />}
        {canClose && (
          <button type="button" className="session-card-close" title="Close" aria-label={`Close ${tab.name}`} onClick={close}>
            ×
          </button>
        )}
      </div>
      <div className="session-card-line session-card-where">
        <span className="session-card-cwd">{tab.cwd}</span>
        {tab.branch ? (
          <>
            <span className="session-card-divider">|</span>
            <span
              className="session-card-branch"
              style={{ color: `color-mix(in srgb, ${color} 75%, var(--text-secondary))` }}
            >
              {tab.branch}
            </span>
          </>
        ) : null}
      </div>
      {tab.worktreeChanges ? (
        <div className="session-card-line session-card-changes">
          {showPage ? (
            <button
              type="button"
              className="session-card-changes-link"
              title="Review the changes"
              onClick={(event) => {
                event.stopPropagation();
                manager.selectTab(tabId);
                showPage("changes");
              }}
            >
              {worktreeSummaryLabel(tab.worktreeChanges)}
            </button>
          ) : (
            worktreeSummaryLabel(tab.worktreeChanges)
          )}
        </div>
      ) : null}
      <div className="session-card-line session-card-status" style={{ color: status.color }}>
        {status.text}
      </div>
    </Card>
  );
}
