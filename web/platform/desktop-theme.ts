// The theme of what GTK draws around the page: the menu bar and the dialogs.
import { invoke } from "./bridge";

/**
 * "dark" and "light" ask GTK for that variant of the desktop's theme; "system" gives the desktop
 * its own preference back, which the page's prefers-color-scheme then follows as well.
 */
export async function setDesktopTheme(scheme: "light" | "dark" | "system"): Promise<void> {
  await invoke("shell.theme.set", { scheme });
}
