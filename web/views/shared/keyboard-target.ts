/** Where a pane takes the keyboard: its live terminal while one shows, else its composer. */
export function keyboardTargetIn(pane: Element): HTMLElement | null {
  return pane.querySelector<HTMLElement>(".live-terminal textarea") ?? pane.querySelector<HTMLElement>(".send-input");
}
