// The user's input goes before a flood. After a key press or a pointer press, output that the
// emulators are behind on waits until the page has painted its answer to that input: a tab
// switch, a Stop or a keystroke during `yes` no longer queues behind parse after parse. Output
// that comes after a quiet moment never waits: it is the answer the user is looking for.
import { requestFrame, type Scheduler, type TimerHandle } from "../shared/scheduler";

/** However the frames go, output that is behind waits no longer than this after an input. */
export const INPUT_FIRST_MAX_MS = 100;

/** The window events that count as the user's input. */
const INPUT_EVENTS = ["keydown", "pointerdown", "pointerup"] as const;

export class InputFirst {
  /** The hold in force, one token per input: a later input's hold replaces an earlier one's. */
  private hold: object | null = null;
  private holdTimer: TimerHandle | null = null;
  private readonly waiting: (() => void)[] = [];

  constructor(private readonly scheduler: Scheduler) {}

  /** Output that is behind waits now. */
  get holding(): boolean {
    return this.hold !== null;
  }

  /**
   * The user pressed a key or a button. The hold lasts until the second frame after it, when
   * the frame that shows the answer has been painted, and at most INPUT_FIRST_MAX_MS.
   */
  noteInput(): void {
    const hold = {};
    this.hold = hold;
    if (this.holdTimer !== null) this.scheduler.clearTimeout(this.holdTimer);
    this.holdTimer = this.scheduler.setTimeout(() => this.release(hold), INPUT_FIRST_MAX_MS);
    requestFrame(this.scheduler, () => requestFrame(this.scheduler, () => this.release(hold)));
  }

  /** Runs `resume` at once when nothing holds, or when the hold in force ends. */
  whenReleased(resume: () => void): void {
    if (this.hold === null) resume();
    else this.waiting.push(resume);
  }

  /** Notes the window's key and pointer presses; answers the function that stops. */
  watch(target: Pick<Window, "addEventListener" | "removeEventListener">): () => void {
    const note = () => this.noteInput();
    for (const event of INPUT_EVENTS) target.addEventListener(event, note, { capture: true, passive: true });
    return () => {
      for (const event of INPUT_EVENTS) target.removeEventListener(event, note, { capture: true });
      this.release(this.hold);
    };
  }

  private release(hold: object | null): void {
    if (hold === null || this.hold !== hold) return;
    this.hold = null;
    if (this.holdTimer !== null) this.scheduler.clearTimeout(this.holdTimer);
    this.holdTimer = null;
    for (const resume of this.waiting.splice(0)) resume();
  }
}
