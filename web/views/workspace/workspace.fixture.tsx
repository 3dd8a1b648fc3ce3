// Shared set-up for the workspace views' tests: a started main window with a number of tabs,
// and rendering inside the stores of that window.
import { cleanup, render, type RenderResult } from "@testing-library/react";
import type { ReactNode } from "react";
import { closeMainWindow, openMainWindow, type MainWindowUnderTest } from "../../state/tabs/tab-manager.fixture";
import type { TabManager } from "../../state/tabs/tab-manager";
import type { Tab } from "../../state/tabs/tab-records";
import { StoresProvider } from "../bindings/stores-context";

export interface WorkspaceUnderTest extends MainWindowUnderTest {
  /** The window's tabs in order, the first one being the window's own start tab. */
  tabs: Tab[];
}

/** Fake timers and a main window holding `tabCount` tabs; the last one created is active. */
export async function openWorkspace(tabCount: number): Promise<WorkspaceUnderTest> {
  const window = await openMainWindow();
  for (let created = 1; created < tabCount; created++) await window.manager.createTab();
  return { ...window, tabs: [...window.manager.tabs] };
}

export function closeWorkspace(workspace: WorkspaceUnderTest): void {
  cleanup();
  closeMainWindow(workspace.fixture);
  document.documentElement.removeAttribute("data-theme");
}

export function renderInWindow(manager: TabManager, view: ReactNode): RenderResult {
  return render(<StoresProvider stores={{ tabManager: manager }}>{view}</StoresProvider>);
}
