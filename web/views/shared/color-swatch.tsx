import { useEffect, useRef, useState, type MouseEvent } from "react";
import { BRAND_COLORS } from "../../state/brand-colors";
import { useThemeColor } from "./theme-color";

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

/** A dot in the tab's colour that opens the palette to pick another. */
export function ColorSwatch({ color, onChange, size = 10, pulse = false }: ColorSwatchProps) {
  const adjust = useThemeColor();
  const [open, setOpen] = useState(false);
  const wrapRef = useRef<HTMLSpanElement>(null);

  useEffect(() => {
    if (!open) return;
    const closeOutside = (event: globalThis.MouseEvent) => {
      if (!wrapRef.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", closeOutside);
    return () => document.removeEventListener("mousedown", closeOutside);
  }, [open]);

  const choose = (choice: string) => {
    setOpen(false);
    onChange(choice);
  };

  return (
    <span className="tc-swatch-wrap" ref={wrapRef} onClick={stopClick}>
      <button
        type="button"
        className={pulse ? "tc-swatch pulse" : "tc-swatch"}
        title="Click to change color"
        style={{ background: adjust(color), width: size, height: size }}
        onClick={() => setOpen((wasOpen) => !wasOpen)}
      />
      {open && (
        <span className="tc-color-popover">
          {BRAND_COLORS.map((choice) => (
            <button
              key={choice}
              type="button"
              className={choice === color.toUpperCase() ? "tc-color-option selected" : "tc-color-option"}
              style={{ background: adjust(choice), color: adjust(choice) }}
              onClick={() => choose(choice)}
            />
          ))}
        </span>
      )}
    </span>
  );
}
