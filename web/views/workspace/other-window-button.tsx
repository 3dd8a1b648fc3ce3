import { focusWindow } from "../../platform/windows";
import { OVERFLOW_WINDOW_LABEL } from "../../state/tabs/child-windows";
import { useOtherWindowTabCount, useTabManager } from "../bindings/use-tabs";

/** In the main window's strip: how many tabs the overflow window holds, and a way to it. */
export function OtherWindowButton() {
  const manager = useTabManager();
  const count = useOtherWindowTabCount();
  if (manager.windowId !== "main" || count === 0) return null;
  const held = `${count} more ${count === 1 ? "terminal" : "terminals"} in the other window`;
  return (
    <button
      type="button"
      className="tab-other-window"
      title={`${held}: show it`}
      aria-label={`Show the other window, ${held}`}
      onClick={() => focusWindow(OVERFLOW_WINDOW_LABEL).catch((error: unknown) => console.warn("Failed to show the other window:", error))}
    >
      <span className="tab-other-window-glyph" aria-hidden="true">
        ⧉
      </span>
      {count}
    </button>
  );
}
