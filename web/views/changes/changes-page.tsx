import { useCallback, useEffect, useState } from "react";
import {
  commitWorktree,
  mergeWorktree,
  openFolder,
  removeWorktree,
  worktreeDiff,
  worktreeStatus,
  type WorktreeDiff,
  type WorktreeFile,
  type WorktreeStatus,
} from "../../platform/commands";
import type { TabManager } from "../../state/tabs/tab-manager";
import type { Tab } from "../../state/tabs/tab-records";
import { discardQuestion } from "../../state/worktrees/worktree-discard";
import { askForWorktreeTab } from "../bindings/tab-actions";
import { useActiveTabId, useTabManager, useTabMeta } from "../bindings/use-tabs";
import { copyText } from "./copy-text";
import { DiffView } from "./diff-view";

const STATUS_LETTER: Record<WorktreeFile["status"], string> = { added: "A", modified: "M", deleted: "D", untracked: "U" };

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The Changes page: what the active tab's worktree changed against its base, and what to do with it. */
export function ChangesPage() {
  const activeId = useActiveTabId();
  const tab = useTabMeta(activeId ?? "");
  const manager = useTabManager();
  if (!tab?.worktree) {
    return (
      <div className="changes-empty">
        <p>This tab does not work in a worktree of its own.</p>
        <button type="button" className="sb-sheet-btn" onClick={() => askForWorktreeTab(manager)}>
          New Tab in Worktree…
        </button>
      </div>
    );
  }
  return <WorktreeChanges key={tab.id + tab.worktree.path} manager={manager} tab={tab} />;
}

function WorktreeChanges({ manager, tab }: { manager: TabManager; tab: Tab }) {
  const worktree = tab.worktree!;
  const [status, setStatus] = useState<WorktreeStatus | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const [diff, setDiff] = useState<WorktreeDiff | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [commitMessage, setCommitMessage] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const reload = useCallback(() => {
    worktreeStatus(worktree.path)
      .then(setStatus)
      .catch((error: unknown) => setMessage(errorText(error)));
  }, [worktree.path]);

  // Read again whenever the tab's change count was read again.
  useEffect(reload, [reload, tab.worktreeChanges]);

  useEffect(() => {
    // A file that is no longer changed (committed and merged, or undone) has no diff to show.
    if (selected === null || (status !== null && !status.files.some((file) => file.path === selected))) {
      setDiff(null);
      if (selected !== null) setSelected(null);
      return;
    }
    let current = true;
    worktreeDiff(worktree.path, selected)
      .then((answer) => current && setDiff(answer))
      .catch((error: unknown) => current && setMessage(errorText(error)));
    return () => {
      current = false;
    };
  }, [worktree.path, selected, status]);

  const act = (work: () => Promise<string>) => {
    setBusy(true);
    setMessage(null);
    work()
      .then(setMessage)
      .catch((error: unknown) => setMessage(errorText(error)))
      .finally(() => {
        setBusy(false);
        reload();
      });
  };

  const commit = () => {
    const text = (commitMessage ?? "").trim() || tab.name;
    setCommitMessage(null);
    act(async () => {
      const done = await commitWorktree(worktree.path, text);
      return `Committed ${done.commit.slice(0, 8)}`;
    });
  };

  const merge = () =>
    act(async () => {
      const done = await mergeWorktree(worktree.path);
      return done.commits === 0 ? `${done.base} already has every commit` : `Merged ${done.commits} commit${done.commits === 1 ? "" : "s"} into ${done.base}`;
    });

  const discard = () =>
    act(async () => {
      const current = await worktreeStatus(worktree.path);
      if (!(await manager.questions.ask(discardQuestion(worktree, current)))) return "Nothing was discarded";
      await removeWorktree(worktree.path, true);
      manager.leaveWorktree(tab.id, `Discarded the worktree ${worktree.path} and its branch ${worktree.branch}`);
      return "Discarded";
    });

  const files = status?.files ?? [];
  return (
    <div className="changes-page">
      <div className="changes-head">
        <div className="changes-branch">
          {worktree.branch} <span className="changes-base">from {worktree.base}</span>
        </div>
        {status && (
          <div className="changes-ahead">
            {status.ahead} ahead · {status.behind} behind
          </div>
        )}
      </div>
      <div className="changes-actions">
        <button type="button" className="sb-sheet-btn" disabled={busy} onClick={() => setCommitMessage(tab.name)}>
          Commit…
        </button>
        <button type="button" className="sb-sheet-btn" disabled={busy} onClick={merge}>
          Merge into {worktree.base}
        </button>
        <button type="button" className="sb-sheet-btn destructive" disabled={busy} onClick={discard}>
          Discard…
        </button>
        <button type="button" className="sb-sheet-btn" onClick={() => act(async () => (await openFolder(worktree.path), "Opened"))}>
          Open Folder
        </button>
        <button type="button" className="sb-sheet-btn" onClick={() => act(async () => (await copyText(worktree.path), "Copied the path"))}>
          Copy Path
        </button>
      </div>
      {commitMessage !== null && (
        <form
          className="changes-commit"
          onSubmit={(event) => {
            event.preventDefault();
            commit();
          }}
        >
          <input
            className="sb-sheet-input changes-commit-message"
            aria-label="Commit message"
            autoFocus
            value={commitMessage}
            onChange={(event) => setCommitMessage(event.target.value)}
            onKeyDown={(event) => event.key === "Escape" && setCommitMessage(null)}
          />
          <button type="submit" className="sb-sheet-btn primary">
            Commit
          </button>
        </form>
      )}
      {message !== null && (
        <div className="changes-message" role="status">
          {message}
        </div>
      )}
      <ul className="changes-files" aria-label="Changed files">
        {files.map((file) => (
          <li key={file.path}>
            <button
              type="button"
              className={file.path === selected ? "changes-file selected" : "changes-file"}
              aria-pressed={file.path === selected}
              onClick={() => setSelected(file.path === selected ? null : file.path)}
            >
              <span className={`changes-status changes-status-${file.status}`}>{STATUS_LETTER[file.status]}</span>
              <span className="changes-path">{file.path}</span>
              <span className="changes-counts">{file.binary ? "binary" : `+${file.added} −${file.removed}`}</span>
            </button>
          </li>
        ))}
        {status && files.length === 0 && <li className="changes-none">No changes against {worktree.base}</li>}
      </ul>
      {diff && <DiffView text={diff.text} truncated={diff.truncated} />}
    </div>
  );
}
