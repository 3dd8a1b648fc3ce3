import { openSettings } from "../../state/tabs/child-windows";
import { APP_VERSION_LABEL } from "../shared/app-version";


export function SidebarFooter() {
  return (
    <div className="sidebar-footer">
      <img className="sidebar-footer-logo" src="/pimlet-wordmark.svg" alt="Pimlet" draggable={false} />
      <span className="sidebar-footer-version">{APP_VERSION_LABEL}</span>
      <button
        type="button"
        className="sidebar-settings-btn"
        title="Settings"
        aria-label="Settings"
        onClick={() => void openSettings().catch((error: unknown) => console.warn("Failed to open settings:", error))}
      >
        ⚙️
      </button>
    </div>
  );
}
