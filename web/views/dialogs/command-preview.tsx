import { useThemeColor } from "../shared/theme-color";

/** The quick-action chip the command will become, as it will look above the composer. */
export function CommandPreview(props: { icon: string; name: string; color: string }) {
  const tint = useThemeColor()(props.color);
  return (
    <div className="cmdsheet-preview">
      <span className="cmdsheet-preview-label">Preview</span>
      <button
        type="button"
        className="glass-pill quickchip-preview"
        disabled
        style={{ color: tint, background: `color-mix(in srgb, ${tint} var(--tint-2), var(--bg-elevated))` }}
      >
        {props.icon && <span style={{ fontSize: "var(--text-sm)" }}>{props.icon}</span>}
        {props.name.trim() || "Name"}
      </button>
    </div>
  );
}
