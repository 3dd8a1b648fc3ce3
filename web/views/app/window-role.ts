export type WindowRole = "main" | "overflow" | "settings" | "new-command" | "edit-command" | "new-folder";

const CHILD_ROLES: readonly WindowRole[] = ["overflow", "settings", "new-command", "edit-command", "new-folder"];

/** The role named by the page address's `window` parameter; anything else is the main window. */
export function windowRoleFrom(search: string): WindowRole {
  const value = new URLSearchParams(search).get("window");
  return CHILD_ROLES.find((role) => role === value) ?? "main";
}
