// Whether the "New Tab in Worktree" dialog is open, and for which repository. Every way of asking
// for it (the menu, the palette, the + button's menu) opens the same one.

export interface WorktreeDialogRequest {
  /** The folder proposed as the repository: the active tab's. */
  repo: string;
}

export class WorktreeRequest {
  private open: WorktreeDialogRequest | null = null;
  private readonly listeners = new Set<() => void>();

  get current(): WorktreeDialogRequest | null {
    return this.open;
  }

  show(request: WorktreeDialogRequest): void {
    this.open = request;
    this.changed();
  }

  close(): void {
    if (this.open === null) return;
    this.open = null;
    this.changed();
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed(): void {
    for (const listener of [...this.listeners]) listener();
  }
}
