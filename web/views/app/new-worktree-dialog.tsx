import { useCallback, useEffect, useId, useRef, useState, useSyncExternalStore, type FormEvent } from "react";
import { createWorktree } from "../../platform/commands";
import type { TabManager } from "../../state/tabs/tab-manager";
import { proposeWorktreeName } from "../../state/worktrees/worktree-names";
import type { WorktreeDialogRequest } from "../../state/worktrees/worktree-request";
import { useTabManager } from "../bindings/use-tabs";

function useWorktreeRequest(manager: TabManager) {
  const request = manager.worktreeRequest;
  const subscribe = useCallback((listener: () => void) => request.subscribe(listener), [request]);
  return useSyncExternalStore(subscribe, () => request.current);
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * "New Tab in Worktree": the repository (the active tab's), a proposed name and the base (the
 * repository's current branch when left empty). The tab opens in the new worktree.
 */
export function NewWorktreeDialog() {
  const manager = useTabManager();
  const request = useWorktreeRequest(manager);
  if (request === null) return null;
  return <WorktreeForm manager={manager} request={request} />;
}

function WorktreeForm({ manager, request }: { manager: TabManager; request: WorktreeDialogRequest }) {
  const [repo, setRepo] = useState(request.repo);
  const [name, setName] = useState(() => proposeWorktreeName(new Set(manager.tabs.map((tab) => tab.name))));
  const [base, setBase] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const nameInput = useRef<HTMLInputElement>(null);
  const titleId = useId();

  useEffect(() => {
    nameInput.current?.select();
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      manager.worktreeRequest.close();
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [manager]);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    setBusy(true);
    setError(null);
    const chosen = name.trim();
    createWorktree(repo.trim(), chosen, base.trim() === "" ? null : base.trim())
      .then(async (created) => {
        manager.worktreeRequest.close();
        await manager.createTab(chosen, created.path, {
          path: created.path,
          branch: created.branch,
          base: created.base,
          repo: created.repo,
        });
      })
      .catch((failure: unknown) => {
        setError(errorText(failure));
        setBusy(false);
      });
  };

  return (
    <div className="question-backdrop" onMouseDown={(event) => event.target === event.currentTarget && manager.worktreeRequest.close()}>
      <form className="close-question worktree-dialog glass-palette" role="dialog" aria-modal="true" aria-labelledby={titleId} onSubmit={submit}>
        <div id={titleId} className="close-question-title">
          New Tab in Worktree
        </div>
        <label className="worktree-field">
          <span>Repository</span>
          <input className="sb-sheet-input worktree-repo" value={repo} spellCheck={false} onChange={(event) => setRepo(event.target.value)} />
        </label>
        <label className="worktree-field">
          <span>Name</span>
          <input
            ref={nameInput}
            className="sb-sheet-input worktree-name"
            value={name}
            spellCheck={false}
            onChange={(event) => setName(event.target.value)}
          />
        </label>
        <label className="worktree-field">
          <span>Base</span>
          <input
            className="sb-sheet-input worktree-base"
            value={base}
            placeholder="the repository's current branch"
            spellCheck={false}
            onChange={(event) => setBase(event.target.value)}
          />
        </label>
        <div className="worktree-hint">Creates branch pimlet/{name.trim() || "…"} in a folder of its own.</div>
        {error !== null && (
          <div className="worktree-error" role="alert">
            {error}
          </div>
        )}
        <div className="close-question-actions">
          <button type="button" className="sb-sheet-btn" onClick={() => manager.worktreeRequest.close()}>
            Cancel
          </button>
          <button type="submit" className="sb-sheet-btn primary worktree-create" disabled={busy}>
            Create
          </button>
        </div>
      </form>
    </div>
  );
}
