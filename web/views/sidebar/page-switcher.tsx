import { SIDEBAR_PAGES, type SidebarPageId } from "./sidebar-pages";

export function PageSwitcher({ page, onChange }: { page: SidebarPageId; onChange: (page: SidebarPageId) => void }) {
  return (
    <div className="sb-page-switcher" role="group" aria-label="Sidebar page">
      {SIDEBAR_PAGES.map((entry) => (
        <button
          key={entry.id}
          type="button"
          aria-pressed={entry.id === page}
          className={entry.id === page ? "sb-page-btn active" : "sb-page-btn"}
          onClick={() => onChange(entry.id)}
        >
          <span className="sb-page-btn-icon" aria-hidden="true">{entry.icon}</span>
          {entry.label}
        </button>
      ))}
    </div>
  );
}
