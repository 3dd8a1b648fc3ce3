export type SidebarPageId = "sessions" | "library" | "changes";

export interface SidebarPage {
  id: SidebarPageId;
  label: string;
  icon: string;
}

export const SIDEBAR_PAGES: readonly SidebarPage[] = [
  { id: "sessions", label: "Sessions", icon: "⊞" },
  { id: "library", label: "Library", icon: "☰" },
  { id: "changes", label: "Changes", icon: "±" },
];
