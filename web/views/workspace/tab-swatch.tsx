import { isBusy, type Tab } from "../../state/tabs/tab-records";
import { useTabManager } from "../bindings/use-tabs";
import { ColorSwatch } from "../shared/color-swatch";

/** The small swatch before a tab's name: pulses while the tab is busy, recolours the tab. */
export function TabSwatch({ tab }: { tab: Tab }) {
  const manager = useTabManager();
  return (
    <ColorSwatch
      color={tab.color}
      size={8}
      pulse={isBusy(tab.state)}
      onChange={(choice) => manager.recolorTab(tab.id, choice)}
    />
  );
}
