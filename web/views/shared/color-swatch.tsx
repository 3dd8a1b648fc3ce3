import { useEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import { BRAND_COLORS } from "../../state/theme/brand-colors";
import { boxOf, Popover } from "./popover";
import { menuKeyTarget } from "./roving-focus";
import { useThemeColor } from "./theme-color";

// Names for the palette, in BRAND_COLORS order, so each option has an accessible name.
const COLOR_NAMES: Readonly<Record<string, string>> = {
  "#F995C1": "Rose",
  "#C4A8F5": "Lavender",
  "#7FE3F0": "Aqua",
  "#86E0B8": "Mint",
  "#FFB08E": "Peach",
  "#FFCE85": "Amber",
  "#FF8FA3": "Coral",
  "#9CB8F5": "Sky",
  "#E8E4F0": "Snow",
  "#3D3549": "Charcoal",
};

export function colorName(color: string): string {
  return COLOR_NAMES[color.toUpperCase()] ?? color;
}

const COLUMNS = 5;

export interface ColorSwatchProps {
  /** The palette colour as stored on the tab. */
  color: string;
  /** Called with the chosen palette colour, never its theme-adjusted variant. */
  onChange: (color: string) => void;
  size?: number;
  pulse?: boolean;
}

function stopClick(event: MouseEvent) {
  event.stopPropagation();
}

/** The option the arrow keys move to in the five-column grid of colours, or null. */
function gridKeyTarget(key: string, current: number): number | null {
  const count = BRAND_COLORS.length;
  if (key === "ArrowDown") return (current + COLUMNS) % count;
  if (key === "ArrowUp") return (current - COLUMNS + count) % count;
  return menuKeyTarget(key, current, count, "horizontal");
}

/** A dot in the tab's colour that opens the palette to pick another. */
export function ColorSwatch({ color, onChange, size = 10, pulse = false }: ColorSwatchProps) {
  const adjust = useThemeColor();
  const [open, setOpen] = useState(false);
  const swatchRef = useRef<HTMLButtonElement>(null);
  const popoverRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const closeOutside = (event: globalThis.MouseEvent) => {
      const target = event.target as Node;
      if (!popoverRef.current?.contains(target) && !swatchRef.current?.contains(target)) setOpen(false);
    };
    document.addEventListener("mousedown", closeOutside);
    // The current colour takes the focus, so the arrows start from it.
    const options = popoverRef.current;
    (options?.querySelector<HTMLElement>(".tc-color-option.selected") ?? options?.querySelector<HTMLElement>(".tc-color-option"))?.focus();
    return () => document.removeEventListener("mousedown", closeOutside);
  }, [open]);

  const close = () => {
    setOpen(false);
    swatchRef.current?.focus();
  };

  const choose = (choice: string) => {
    close();
    onChange(choice);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      close();
      return;
    }
    const options = [...(popoverRef.current?.querySelectorAll<HTMLElement>(".tc-color-option") ?? [])];
    const next = gridKeyTarget(event.key, options.indexOf(document.activeElement as HTMLElement));
    if (next === null) return;
    event.preventDefault();
    options[next]?.focus();
  };

  return (
    <span className="tc-swatch-wrap" onClick={stopClick}>
      <button
        ref={swatchRef}
        type="button"
        className={pulse ? "tc-swatch pulse" : "tc-swatch"}
        title="Click to change color"
        aria-label={`Color: ${colorName(color)}. Change color`}
        aria-haspopup="menu"
        aria-expanded={open}
        style={{ background: adjust(color), width: size, height: size }}
        onClick={() => setOpen((wasOpen) => !wasOpen)}
      />
      {open && (
        <Popover
          anchor={() => boxOf(swatchRef.current)}
          prefer="below"
          gap={6}
          ref={popoverRef}
          className="tc-color-popover"
          role="menu"
          aria-label="Tab color"
          onKeyDown={onKeyDown}
          onClick={stopClick}
        >
          {BRAND_COLORS.map((choice) => {
            const selected = choice === color.toUpperCase();
            return (
              <button
                key={choice}
                type="button"
                role="menuitemradio"
                aria-checked={selected}
                aria-label={colorName(choice)}
                title={colorName(choice)}
                className={selected ? "tc-color-option selected" : "tc-color-option"}
                style={{ background: adjust(choice), color: adjust(choice) }}
                onClick={() => choose(choice)}
              />
            );
          })}
        </Popover>
      )}
    </span>
  );
}
