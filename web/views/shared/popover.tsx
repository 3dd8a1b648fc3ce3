import { useEffect, useLayoutEffect, useRef, type HTMLAttributes, type ReactNode, type Ref } from "react";
import { createPortal } from "react-dom";
import { placePopover, type Box } from "./popover-placement";

const LAYER_CLASS = "popover-layer";

/**
 * The layer at the top of the document that popovers are drawn in. Drawn inside a pane they
 * would be cut off by its `overflow: hidden`, and an ancestor with a backdrop filter turns
 * `position: fixed` into "fixed to that ancestor".
 */
function popoverLayer(doc: Document): HTMLElement {
  const existing = doc.body.querySelector<HTMLElement>(`:scope > .${LAYER_CLASS}`);
  if (existing) return existing;
  const layer = doc.createElement("div");
  layer.className = LAYER_CLASS;
  doc.body.appendChild(layer);
  return layer;
}

export interface PopoverProps extends Omit<HTMLAttributes<HTMLDivElement>, "children"> {
  /** Read at every placement, so the popover follows its anchor when the window changes size. */
  anchor: () => Box;
  prefer: "above" | "below";
  gap?: number;
  ref?: Ref<HTMLDivElement>;
  children: ReactNode;
}

function assignRef<T>(ref: Ref<T> | undefined, value: T | null) {
  if (typeof ref === "function") ref(value);
  else if (ref) (ref as { current: T | null }).current = value;
}

/** A box drawn in the popover layer, placed beside its anchor and kept inside the window. */
export function Popover({ anchor, prefer, gap, ref, className, style, children, ...rest }: PopoverProps) {
  const element = useRef<HTMLDivElement | null>(null);
  const anchorRef = useRef(anchor);
  anchorRef.current = anchor;

  const place = () => {
    const box = element.current;
    if (!box) return;
    const view = box.ownerDocument.defaultView;
    if (!view) return;
    // Measured at its natural size (within its own style's limits), then fitted to the room.
    box.style.maxWidth = "";
    box.style.maxHeight = "";
    const placement = placePopover({
      anchor: anchorRef.current(),
      size: { width: box.offsetWidth, height: box.offsetHeight },
      viewport: { width: view.innerWidth, height: view.innerHeight },
      prefer,
      gap,
    });
    box.style.left = `${placement.left}px`;
    box.style.top = `${placement.top}px`;
    box.style.maxWidth = `${placement.maxWidth}px`;
    box.style.maxHeight = `${placement.maxHeight}px`;
    box.dataset.side = placement.side;
  };

  // Before paint, after every render: the content (and so the natural size) may have changed.
  useLayoutEffect(place);

  useEffect(() => {
    const view = element.current?.ownerDocument.defaultView;
    if (!view) return;
    view.addEventListener("resize", place);
    return () => view.removeEventListener("resize", place);
  }, []);

  return createPortal(
    <div
      {...rest}
      ref={(node) => {
        element.current = node;
        assignRef(ref, node);
      }}
      className={className ? `popover ${className}` : "popover"}
      style={style}
    >
      {children}
    </div>,
    popoverLayer(document),
  );
}

/** The box of an element, as an anchor. */
export function boxOf(element: Element | null): Box {
  const rect = element?.getBoundingClientRect();
  return rect ? { left: rect.left, top: rect.top, width: rect.width, height: rect.height } : { left: 0, top: 0, width: 0, height: 0 };
}

/** A point (the pointer), as an anchor. */
export function pointBox(x: number, y: number): Box {
  return { left: x, top: y, width: 0, height: 0 };
}
