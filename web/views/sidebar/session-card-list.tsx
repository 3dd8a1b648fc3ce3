import { useLayoutEffect, useRef, useState } from "react";
import { useTabList, useTabManager } from "../bindings/use-tabs";
import { LiveStatus, movedAnnouncement } from "../shared/live-status";
import { SessionCard } from "../workspace/session-card";

/** The window's tabs as cards, in tab order; Alt with an arrow on a card moves its tab. */
export function SessionCardList() {
  const manager = useTabManager();
  const tabs = useTabList();
  const listRef = useRef<HTMLDivElement>(null);
  const [announcement, setAnnouncement] = useState("");
  // A card moved from the keyboard keeps the focus: React reorders by moving DOM nodes, and a
  // moved node loses the focus it held.
  const movedId = useRef<string | null>(null);
  useLayoutEffect(() => {
    if (movedId.current === null) return;
    const position = tabs.findIndex((tab) => tab.id === movedId.current);
    movedId.current = null;
    listRef.current?.querySelectorAll<HTMLElement>(":scope > .session-card")[position]?.focus();
  });

  const move = (tabId: string, step: -1 | 1) => {
    if (!manager.moveTab(tabId, step)) return;
    movedId.current = tabId;
    const position = manager.tabs.findIndex((tab) => tab.id === tabId);
    setAnnouncement(movedAnnouncement(manager.tabs[position]!.name, position + 1, manager.tabs.length));
  };

  return (
    <>
      <div ref={listRef} className="sb-card-list" role="list" aria-label="Sessions">
        {tabs.map((tab) => (
          <SessionCard key={tab.id} tabId={tab.id} canClose={tabs.length > 1} onMove={(step) => move(tab.id, step)} />
        ))}
      </div>
      <LiveStatus text={announcement} />
    </>
  );
}
