import type { DragEvent } from "react";
import { TAB_DRAG_TYPE } from "../shared/drag-types";

function carriesTab(event: DragEvent<HTMLElement>): boolean {
  return Array.from(event.dataTransfer.types).includes(TAB_DRAG_TYPE);
}

/** Drag handlers that take a session card dropped on the composer as an attachment request. */
export function tabDropHandlers(tabId: string, setHovering: (hovering: boolean) => void, attachTab: (sourceTabId: string) => void) {
  const accept = (event: DragEvent<HTMLElement>) => {
    if (!carriesTab(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = "copy";
    setHovering(true);
  };
  return {
    onDragEnter: accept,
    onDragOver: accept,
    onDragLeave: (event: DragEvent<HTMLElement>) => {
      // Moving onto a child of the composer fires this too; only leaving the composer counts.
      if (event.target === event.currentTarget) setHovering(false);
    },
    onDrop: (event: DragEvent<HTMLElement>) => {
      event.preventDefault();
      setHovering(false);
      const sourceTabId = event.dataTransfer.getData(TAB_DRAG_TYPE);
      if (sourceTabId && sourceTabId !== tabId) attachTab(sourceTabId);
    },
  };
}
