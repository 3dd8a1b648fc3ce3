import { createContext, useContext } from "react";
import type { SidebarPageId } from "./sidebar-pages";

/** Turns the sidebar to one of its pages, for a part of a page that leads to another. */
export const ShowSidebarPage = createContext<((page: SidebarPageId) => void) | null>(null);

export function useShowSidebarPage(): ((page: SidebarPageId) => void) | null {
  return useContext(ShowSidebarPage);
}
