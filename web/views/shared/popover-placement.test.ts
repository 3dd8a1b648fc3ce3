import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { placePopover, type PlacementRequest } from "./popover-placement";

const viewport = { width: 1000, height: 800 };
const button = (left: number, top: number) => ({ left, top, width: 36, height: 36 });
const point = (left: number, top: number) => ({ left, top, width: 0, height: 0 });

describe("placePopover", () => {
  // Each row: what the case guards, the request, and the placement expected.
  it.each<[string, PlacementRequest, ReturnType<typeof placePopover>]>([
    [
      "a picker with room above its button opens above it at full height",
      { anchor: button(100, 700), size: { width: 340, height: 420 }, viewport, prefer: "above", gap: 10 },
      { left: 100, top: 270, maxWidth: 340, maxHeight: 420, side: "above" },
    ],
    [
      "a picker in the top row, short of room above, flips below its button",
      { anchor: button(100, 200), size: { width: 340, height: 420 }, viewport, prefer: "above", gap: 10 },
      { left: 100, top: 246, maxWidth: 340, maxHeight: 420, side: "below" },
    ],
    [
      "a picker with room on neither side takes the roomier side and shrinks to it (never clipped)",
      { anchor: button(100, 300), size: { width: 340, height: 420 }, viewport: { width: 1000, height: 560 }, prefer: "above", gap: 10 },
      { left: 100, top: 8, maxWidth: 340, maxHeight: 282, side: "above" },
    ],
    [
      "a menu at the pointer opens below and to the right of it",
      { anchor: point(120, 80), size: { width: 140, height: 110 }, viewport, prefer: "below" },
      { left: 120, top: 80, maxWidth: 140, maxHeight: 110, side: "below" },
    ],
    [
      "a menu at the pointer near the bottom edge flips above the pointer",
      { anchor: point(120, 760), size: { width: 140, height: 110 }, viewport, prefer: "below" },
      { left: 120, top: 650, maxWidth: 140, maxHeight: 110, side: "above" },
    ],
    [
      "a menu at the pointer near the right edge opens to the left of it",
      { anchor: point(950, 100), size: { width: 140, height: 110 }, viewport, prefer: "below" },
      { left: 810, top: 100, maxWidth: 140, maxHeight: 110, side: "below" },
    ],
    [
      "a popover wider than the window is narrowed to it between the margins",
      { anchor: button(50, 700), size: { width: 340, height: 200 }, viewport: { width: 300, height: 800 }, prefer: "above" },
      { left: 8, top: 500, maxWidth: 284, maxHeight: 200, side: "above" },
    ],
    [
      "a button near the right edge keeps its popover's right edge inside the window",
      { anchor: button(900, 700), size: { width: 340, height: 200 }, viewport, prefer: "above" },
      { left: 596, top: 500, maxWidth: 340, maxHeight: 200, side: "above" },
    ],
  ])("%s", (_case, request, expected) => {
    expect(placePopover(request)).toEqual(expected);
  });

  it("keeps every popover wholly inside the window, wherever its anchor and whatever its size", () => {
    const margin = 8;
    fc.assert(
      fc.property(
        fc.record({
          vw: fc.integer({ min: 40, max: 3000 }),
          vh: fc.integer({ min: 40, max: 2000 }),
          x: fc.double({ min: 0, max: 1, noNaN: true }),
          y: fc.double({ min: 0, max: 1, noNaN: true }),
          aw: fc.integer({ min: 0, max: 40 }),
          ah: fc.integer({ min: 0, max: 40 }),
          w: fc.integer({ min: 1, max: 800 }),
          h: fc.integer({ min: 1, max: 800 }),
          gap: fc.integer({ min: 0, max: 12 }),
          prefer: fc.constantFrom<"above" | "below">("above", "below"),
        }),
        ({ vw, vh, x, y, aw, ah, w, h, gap, prefer }) => {
          const anchor = { left: x * (vw - aw), top: y * (vh - ah), width: aw, height: ah };
          const placed = placePopover({ anchor, size: { width: w, height: h }, viewport: { width: vw, height: vh }, prefer, gap, margin });
          expect(placed.left).toBeGreaterThanOrEqual(margin - 1e-9);
          expect(placed.left + placed.maxWidth).toBeLessThanOrEqual(vw - margin + 1e-9);
          expect(placed.top).toBeGreaterThanOrEqual(margin - 1e-9);
          expect(placed.top + placed.maxHeight).toBeLessThanOrEqual(vh - margin + 1e-9);
          // It never covers its anchor.
          if (placed.maxHeight === 0) return;
          if (placed.side === "above") expect(placed.top + placed.maxHeight).toBeLessThanOrEqual(anchor.top + 1e-9);
          else expect(placed.top).toBeGreaterThanOrEqual(anchor.top + anchor.height - 1e-9);
          expect(placed.maxWidth).toBeLessThanOrEqual(w);
          expect(placed.maxHeight).toBeLessThanOrEqual(h);
        },
      ),
    );
  });
});
