// What the stop button of a process card does. A long-running process is probably a server the
// user wants to keep, so stopping it asks first; a process that survived a polite stop is offered
// the forced one.

export const ASK_BEFORE_STOPPING_AFTER_SECS = 300;

export type StopDecision = "confirmForcedStop" | "confirmPoliteStop" | "stopPolitelyNow";

export function decideStop(process: { politeStopSent: boolean; uptimeSecs: number }): StopDecision {
  if (process.politeStopSent) return "confirmForcedStop";
  if (process.uptimeSecs > ASK_BEFORE_STOPPING_AFTER_SECS) return "confirmPoliteStop";
  return "stopPolitelyNow";
}
