import { BRAND_COLORS } from "../../state/theme/brand-colors";
import { useThemeColor } from "../shared/theme-color";

/** The palette as round buttons, drawn for the current theme; the choice is the palette value. */
export function ColorChoices(props: { color: string; onPick: (color: string) => void }) {
  const drawn = useThemeColor();
  const current = props.color.toUpperCase();
  return (
    <div className="cmdsheet-color-row">
      {BRAND_COLORS.map((color) => {
        const tint = drawn(color);
        return (
          <button
            key={color}
            type="button"
            aria-label={color}
            className={color === current ? "cmdsheet-color-swatch selected" : "cmdsheet-color-swatch"}
            style={{ background: tint, color: tint }}
            onClick={() => props.onPick(color)}
          />
        );
      })}
    </div>
  );
}
