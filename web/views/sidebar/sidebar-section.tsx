import type { ReactNode } from "react";

/** A titled block of a sidebar page; the controls sit at the right of the title. */
export function SidebarSection({ title, controls, children }: { title: string; controls?: ReactNode; children: ReactNode }) {
  return (
    <div className="sb-section">
      <div className="sb-section-header">
        <span className="section-header">{title}</span>
        {controls}
      </div>
      {children}
    </div>
  );
}
