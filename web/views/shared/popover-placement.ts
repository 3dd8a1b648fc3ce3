/** A box in window coordinates (CSS pixels from the top left of the viewport). */
export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface PlacementRequest {
  /** What the popover belongs to: a button's box, or a zero-sized box at the pointer. */
  anchor: Box;
  /** The popover's natural size, before any shrinking. */
  size: { width: number; height: number };
  viewport: { width: number; height: number };
  /** The side tried first; the other is taken when the first is too short and the other is not. */
  prefer: "above" | "below";
  /** Space between the anchor and the popover. */
  gap?: number;
  /** Space kept free along the window's edges. */
  margin?: number;
}

export interface Placement {
  left: number;
  top: number;
  /** The width and height the popover may take; below its natural size when the room is short. */
  maxWidth: number;
  maxHeight: number;
  side: "above" | "below";
}

/**
 * Where a popover goes so that all of it is inside the window: on the preferred side of its
 * anchor if it fits there, else on the other side if it fits there, else on the roomier side
 * shrunk to the room. Horizontally it starts at the anchor's left edge, or ends at it when that
 * would run past the right edge, and is then kept between the margins.
 */
export function placePopover(request: PlacementRequest): Placement {
  const { anchor, size, viewport, prefer } = request;
  const gap = request.gap ?? 0;
  const margin = request.margin ?? 8;

  // The free band above and below the anchor, inside the margins.
  const aboveEnd = Math.min(anchor.top - gap, viewport.height - margin);
  const belowStart = Math.max(anchor.top + anchor.height + gap, margin);
  const roomAbove = Math.max(0, aboveEnd - margin);
  const roomBelow = Math.max(0, viewport.height - margin - belowStart);
  const other = prefer === "above" ? "below" : "above";
  const room = (side: "above" | "below") => (side === "above" ? roomAbove : roomBelow);

  let side: "above" | "below";
  if (size.height <= room(prefer)) side = prefer;
  else if (size.height <= room(other)) side = other;
  else side = room(prefer) >= room(other) ? prefer : other;

  const maxHeight = Math.min(size.height, room(side));
  const beside = side === "above" ? aboveEnd - maxHeight : belowStart;
  // Only an anchor squeezed against an edge of a tiny window moves it; it stays inside even then.
  const top = Math.min(Math.max(beside, margin), Math.max(margin, viewport.height - margin - maxHeight));

  const maxWidth = Math.max(0, Math.min(size.width, viewport.width - 2 * margin));
  let left = anchor.left;
  if (left + maxWidth > viewport.width - margin) left = anchor.left + anchor.width - maxWidth;
  left = Math.min(Math.max(left, margin), viewport.width - margin - maxWidth);

  return { left, top, maxWidth, maxHeight, side };
}
