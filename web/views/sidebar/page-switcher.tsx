import { SIDEBAR_PAGES, type SidebarPageId } from "./sidebar-pages";

export function PageSwitcher({ page, onChange }: { page: SidebarPageId; onChange: (page: SidebarPageId) => void }) {
  return (
    <div className="sb-page-switcher">
      {SIDEBAR_PAGES.map((entry) => (
        <button
          key={entry.id}
          type="button"
          className={entry.id === page ? "sb-page-btn active" : "sb-page-btn"}
          onClick={() => onChange(entry.id)}
        >
          <span className="sb-page-btn-icon">{entry.icon}</span>
          {entry.label}
        </button>
      ))}
    </div>
  );
}
