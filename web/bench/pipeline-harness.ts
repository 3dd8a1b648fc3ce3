import { installFakeBridge, type FakeBridge } from "../platform/fake-bridge";
import { TabManager } from "../state/tabs/tab-manager";
import type { Tab } from "../state/tabs/tab-records";
import type { TabSession } from "../state/tabs/tab-session";
import { sendCommand } from "../state/transcript/output-pipeline";
import { VirtualScheduler } from "./virtual-scheduler";

/** A main window with one tab that has run a command, on the fake native side and a virtual clock. */
export interface PipelineHarness {
  manager: TabManager;
  scheduler: VirtualScheduler;
  tab: Tab;
  session: TabSession;
  bridge: FakeBridge;
  dispose(): void;
}

export async function startPipeline(): Promise<PipelineHarness> {
  const bridge = installFakeBridge();
  bridge.answer("create_terminal", () => "bench-pty");
  bridge.answer("write_terminal", () => null);
  bridge.answer("get_git_branch", () => null);
  const scheduler = new VirtualScheduler();
  const manager = new TabManager({ scheduler, openOverflowWindow: async () => {} });
  await manager.init("main");
  const session = manager.sessions[0]!;
  const tab = session.tab;
  await sendCommand(session, "run");
  // Let start-up's session save run and finish its store calls.
  scheduler.advanceBy(1000);
  await new Promise((resolve) => setTimeout(resolve, 0));
  return {
    manager,
    scheduler,
    tab,
    session,
    bridge,
    dispose() {
      manager.dispose();
      bridge.uninstall();
    },
  };
}
