// Short spans of time for the sidebar: process uptimes and the age of history entries.

const MINUTE = 60;
const HOUR = 3600;
const DAY = 86400;

/** A span in whole seconds, minutes, hours or days: 59s, 1m, 23h, 1d. */
export function formatDuration(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  if (whole < MINUTE) return `${whole}s`;
  if (whole < HOUR) return `${Math.floor(whole / MINUTE)}m`;
  if (whole < DAY) return `${Math.floor(whole / HOUR)}h`;
  return `${Math.floor(whole / DAY)}d`;
}

/**
 * How long ago a history entry was run, or null when its history line recorded no time
 * (timestamp 0). Anything under a minute, including a clock running behind, reads "now".
 */
export function formatAge(timestampSecs: number, nowMs: number): string | null {
  if (!(timestampSecs > 0)) return null;
  const age = Math.floor(nowMs / 1000) - timestampSecs;
  if (age < MINUTE) return "now";
  return formatDuration(age);
}
