import { useEffect } from "react";
import { useStores } from "../bindings/stores-context";
import { TabBar } from "../workspace/tab-bar";
import { TerminalGrid } from "../workspace/terminal-grid";
import { startAttentionCenter } from "../../state/attention/attention-center";
import { holdMotionDuringFloods } from "./flood-motion";
import { QuestionDialog } from "./question-dialog";
import { answerWhatWouldEnd } from "./would-end-exchange";
import { documentFocus } from "./window-activity";
import { closeOnRequest } from "./window-close";

/** The second terminal window: tabs and their grid, nothing else. */
export function OverflowView() {
  const { tabManager, themeStore } = useStores();
  useEffect(() => {
    void tabManager.init("overflow");
    // Drawn in the user's theme like the main window, not in the style sheet's default.
    void themeStore.init();
  }, [tabManager, themeStore]);
  // After the tab manager has taken its window's role. Only the main window answers the menu;
  // this one notifies about its own tabs and answers the main window's requests to show one.
  useEffect(() => {
    const center = startAttentionCenter(tabManager, documentFocus());
    return () => center.stop();
  }, [tabManager]);
  useEffect(() => closeOnRequest(tabManager), [tabManager]);
  // The main window asks before a quit, for this window's tabs too.
  useEffect(() => answerWhatWouldEnd(tabManager), [tabManager]);
  useEffect(() => holdMotionDuringFloods(tabManager.flood), [tabManager]);
  useEffect(() => tabManager.inputFirst.watch(window), [tabManager]);
  return (
    <div className="app app-overflow">
      <TabBar />
      <div className="main-area">
        <div className="workspace-column">
          <TerminalGrid />
        </div>
      </div>
      <QuestionDialog />
    </div>
  );
}
