import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { askForWorktreeTab, closeTabFromView, createTabFromView } from "../bindings/tab-actions";
import { useLibrary } from "../bindings/use-library";
import { useProcesses } from "../bindings/use-processes";
import { useRunCommand } from "../bindings/use-run-command";
import { useTabList, useTabManager } from "../bindings/use-tabs";
import {
  buildPaletteEntries,
  filterPaletteEntries,
  groupByCategory,
  type PaletteAction,
  type PaletteEntry,
} from "./palette-entries";

export interface CommandPaletteProps {
  onClose(): void;
  onToggleSidebar(): void;
  onNextTabNeedingAttention(): void;
}

export function CommandPalette({ onClose, onToggleSidebar, onNextTabNeedingAttention }: CommandPaletteProps) {
  const manager = useTabManager();
  const runCommand = useRunCommand();
  const tabs = useTabList();
  const { processes, monitor } = useProcesses();
  const { commands } = useLibrary();
  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState(0);
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => input.current?.focus(), []);

  const shown = filterPaletteEntries(buildPaletteEntries(tabs, processes, commands), query);
  const runQuery = shown.length === 0 && query.trim() !== "";

  const run = (action: PaletteAction) => {
    switch (action.kind) {
      case "new-tab":
        createTabFromView(manager);
        break;
      case "new-worktree-tab":
        askForWorktreeTab(manager);
        break;
      case "close-tab":
        if (manager.activeTabId !== null) closeTabFromView(manager, manager.activeTabId);
        break;
      case "toggle-sidebar":
        onToggleSidebar();
        break;
      case "next-attention":
        onNextTabNeedingAttention();
        break;
      case "select-tab":
        manager.selectTab(action.tabId);
        break;
      case "stop-process":
        void monitor.kill(action.pid, false);
        break;
      case "send-command":
        runCommand(action.text);
        break;
    }
    onClose();
  };

  const runQueryAsCommand = () => {
    runCommand(query.trim());
    onClose();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    switch (event.key) {
      case "ArrowDown":
        event.preventDefault();
        setSelected((index) => Math.min(index + 1, Math.max(shown.length - 1, 0)));
        break;
      case "ArrowUp":
        event.preventDefault();
        setSelected((index) => Math.max(index - 1, 0));
        break;
      case "Enter": {
        event.preventDefault();
        const entry = shown[selected];
        if (entry) run(entry.action);
        else if (runQuery) runQueryAsCommand();
        break;
      }
      case "Escape":
        event.preventDefault();
        onClose();
        break;
    }
  };

  const indexOf = (entry: PaletteEntry) => shown.indexOf(entry);

  return (
    <>
      <div className="cmd-palette-backdrop" onClick={onClose} />
      <div className="cmd-palette glass-palette anim-slide-down" role="dialog" aria-label="Command palette">
        <input
          ref={input}
          className="cmd-palette-input"
          placeholder="Search commands, tabs, processes..."
          value={query}
          spellCheck={false}
          onChange={(event) => {
            setQuery(event.target.value);
            setSelected(0);
          }}
          onKeyDown={onKeyDown}
        />
        <div className="cmd-palette-results">
          {groupByCategory(shown).map((group) => (
            <div key={group.category}>
              <div className="cmd-palette-category">{group.category}</div>
              {group.entries.map((entry) => (
                <PaletteRow
                  key={entry.id}
                  label={entry.label}
                  hint={entry.hint}
                  selected={indexOf(entry) === selected}
                  onHover={() => setSelected(indexOf(entry))}
                  onChoose={() => run(entry.action)}
                />
              ))}
            </div>
          ))}
          {runQuery && (
            <PaletteRow
              label={"Run: " + query}
              hint="as command"
              selected={selected === 0}
              onHover={() => setSelected(0)}
              onChoose={runQueryAsCommand}
            />
          )}
        </div>
        <div className="cmd-palette-footer">
          <span>
            <span className="cmd-palette-key">↑↓</span> navigate
          </span>
          <span>
            <span className="cmd-palette-key">↵</span> select
          </span>
          <span>
            <span className="cmd-palette-key">esc</span> close
          </span>
        </div>
      </div>
    </>
  );
}

interface PaletteRowProps {
  label: string;
  hint: string;
  selected: boolean;
  onHover(): void;
  onChoose(): void;
}

function PaletteRow({ label, hint, selected, onHover, onChoose }: PaletteRowProps) {
  const row = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (selected) row.current?.scrollIntoView?.({ block: "nearest" });
  }, [selected]);
  return (
    <div ref={row} className={selected ? "cmd-palette-item selected" : "cmd-palette-item"} onMouseEnter={onHover} onClick={onChoose}>
      <span className="cmd-palette-item-label">{label}</span>
      {hint !== "" && <span className="cmd-palette-item-hint">{hint}</span>}
    </div>
  );
}
