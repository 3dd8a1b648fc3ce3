// The keys of the app's own actions as the palette and the tooltips name them; the native menu
// binds them. A terminal's control keys stay the terminal's, so the tab keys take Shift as well.
export const KEY_HINTS = {
  newTerminal: "Ctrl+Shift+T",
  closeTerminal: "Ctrl+Shift+W",
  toggleSidebar: "Ctrl+Shift+B",
  nextTabNeedingAttention: "Ctrl+Shift+J",
} as const;
