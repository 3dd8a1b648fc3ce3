/** A window's terminals are the sticks of one five-stick pack. */
export const STICKS_PER_PACK = 5;

/**
 * Address of the pack drawing for the pane at a 1-based grid position: the first pane sees a
 * full pack, every later one a stick fewer, the sixth and beyond an empty pack.
 */
export function gumImageFor(position: number): string {
  const sticksLeft = Math.min(STICKS_PER_PACK, Math.max(0, STICKS_PER_PACK + 1 - position));
  return sticksLeft > 0 ? `/gum/${sticksLeft}.svg` : "/gum/empty.svg";
}
