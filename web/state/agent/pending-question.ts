// A question the window puts to the user before it ends something they may still want: a
// tab's running program, or everything at quit. One at a time: asking while a question is
// open answers no at once, so a second press of the same key never stacks a second question.

export interface Question {
  title: string;
  /** What would end, one line each. */
  lines: readonly string[];
  /** The label of the button that goes ahead; the other one is Cancel, the default. */
  confirmLabel: string;
}

export class PendingQuestion {
  private open: { question: Question; answer: (yes: boolean) => void } | null = null;
  private readonly listeners = new Set<() => void>();

  get current(): Question | null {
    return this.open?.question ?? null;
  }

  /** Resolves with the user's answer: true to go ahead. */
  ask(question: Question): Promise<boolean> {
    if (this.open !== null) return Promise.resolve(false);
    return new Promise((resolve) => {
      this.open = { question, answer: resolve };
      this.changed();
    });
  }

  answer(yes: boolean): void {
    const open = this.open;
    if (open === null) return;
    this.open = null;
    open.answer(yes);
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
