// Keys the main window's page handles itself. On Linux Control stands where macOS has Command;
// the Command (meta) key is accepted as well.

export type PageShortcut = "toggle-palette" | "toggle-search";

export function pageShortcutFor(event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey">): PageShortcut | null {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  const key = event.key.toLowerCase();
  if (event.shiftKey && key === "p") return "toggle-palette";
  if (!event.shiftKey && key === "f") return "toggle-search";
  return null;
}
