import type { MouseEvent, ReactNode } from "react";
import { startDragging } from "../../platform/windows";

function dragWindow(event: MouseEvent<HTMLDivElement>): void {
  if (event.button !== 0) return;
  event.preventDefault();
  startDragging().catch((error: unknown) => console.warn("Window drag failed", error));
}

/** The layout every dialog window shares: a drag strip on top, then the titled body. */
export function DialogFrame(props: { title: string; bodyClassName?: string; children?: ReactNode }) {
  const bodyClass = props.bodyClassName ? `child-body ${props.bodyClassName}` : "child-body";
  return (
    <div className="child-window">
      <div className="child-titlebar" onMouseDown={dragWindow} />
      <div className={bodyClass}>
        <h1 className="child-title">{props.title}</h1>
        {props.children}
      </div>
    </div>
  );
}
