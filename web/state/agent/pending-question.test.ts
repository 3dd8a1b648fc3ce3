import { describe, expect, it, vi } from "vitest";
import { PendingQuestion } from "./pending-question";

const question = { title: "Quit Pimlet?", lines: ["vim is still running in Terminal 1"], confirmLabel: "Quit" };

describe("a pending question", () => {
  it("answers the asker and tells its listeners when it opens and closes", async () => {
    const questions = new PendingQuestion();
    const listener = vi.fn();
    questions.subscribe(listener);
    const answer = questions.ask(question);
    expect(questions.current).toEqual(question);
    questions.answer(true);
    await expect(answer).resolves.toBe(true);
    expect(questions.current).toBeNull();
    expect(listener).toHaveBeenCalledTimes(2);
  });

  // Guards a second press of the same key stacking a second question over the first.
  it("answers no at once to a second question while one is open, and leaves the first open", async () => {
    const questions = new PendingQuestion();
    const first = questions.ask(question);
    await expect(questions.ask({ ...question, title: "Close Terminal 2?" })).resolves.toBe(false);
    expect(questions.current?.title).toBe("Quit Pimlet?");
    questions.answer(false);
    await expect(first).resolves.toBe(false);
  });
});
