/**
 * The text a send takes from what was typed: its leading spaces kept (bash's
 * `HISTCONTROL=ignorespace` keeps such a command out of its history), the spaces and line
 * breaks it ends in dropped. A secret is taken as typed, but for the line breaks.
 */
export function sentText(typed: string, secret = false): string {
  return secret ? typed.replace(/[\r\n]+$/, "") : typed.trimEnd();
}
