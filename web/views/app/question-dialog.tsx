import { useCallback, useEffect, useId, useRef, useSyncExternalStore } from "react";
import type { PendingQuestion } from "../../state/agent/pending-question";
import { useTabManager } from "../bindings/use-tabs";

function useQuestion(questions: PendingQuestion) {
  const subscribe = useCallback((listener: () => void) => questions.subscribe(listener), [questions]);
  return useSyncExternalStore(subscribe, () => questions.current);
}

/**
 * The window's question before a close ends something: modal, Cancel focused, so Escape and
 * Enter both keep everything; only the other button (or a click on it) goes ahead.
 */
export function QuestionDialog() {
  const questions = useTabManager().questions;
  const question = useQuestion(questions);
  const dialog = useRef<HTMLDivElement>(null);
  const cancel = useRef<HTMLButtonElement>(null);
  const titleId = useId();
  const linesId = useId();

  useEffect(() => {
    if (question === null) return;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    cancel.current?.focus();
    // Keys are the question's while it is open: none reaches the page's shortcuts or a field
    // behind it. Enter and Space go on to the focused button, which they press.
    const onKeyDown = (event: KeyboardEvent) => {
      const buttons = [...(dialog.current?.querySelectorAll("button") ?? [])];
      if (event.key === "Escape") {
        questions.answer(false);
      } else if (event.key === "Tab") {
        const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
        const step = event.shiftKey ? -1 : 1;
        buttons[(at + step + buttons.length) % buttons.length]?.focus();
      } else if ((event.key === "Enter" || event.key === " ") && buttons.includes(event.target as HTMLButtonElement)) {
        return;
      }
      event.preventDefault();
      event.stopPropagation();
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      if (before?.isConnected) before.focus();
    };
  }, [question, questions]);

  if (question === null) return null;
  return (
    <div className="question-backdrop" onMouseDown={(event) => event.target === event.currentTarget && questions.answer(false)}>
      <div
        ref={dialog}
        className="close-question glass-palette"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={linesId}
      >
        <div id={titleId} className="close-question-title">
          {question.title}
        </div>
        <ul id={linesId} className="close-question-lines">
          {question.lines.map((line, index) => (
            <li key={`${index}:${line}`} className="close-question-line">
              {line}
            </li>
          ))}
        </ul>
        <div className="close-question-actions">
          <button ref={cancel} type="button" className="sb-sheet-btn close-question-cancel" onClick={() => questions.answer(false)}>
            Cancel
          </button>
          <button type="button" className="sb-sheet-btn destructive close-question-confirm" onClick={() => questions.answer(true)}>
            {question.confirmLabel}
          </button>
        </div>
      </div>
    </div>
  );
}
