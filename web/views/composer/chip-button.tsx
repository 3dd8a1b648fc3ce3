import type { CSSProperties, KeyboardEvent, MouseEvent } from "react";

const CHIP_STYLE: CSSProperties = {
  display: "inline-flex",
  alignItems: "center",
  gap: 6,
  padding: "7px 12px",
  border: "none",
  fontSize: "var(--text-lg)",
  fontWeight: 600,
  whiteSpace: "nowrap",
};

/** A one-click chip above the composer, tinted with a (theme-adjusted) colour. */
export function ChipButton(props: {
  label: string;
  icon: string | null;
  tint: string;
  onClick: () => void;
  onContextMenu?: (event: MouseEvent<HTMLButtonElement>) => void;
  onKeyDown?: (event: KeyboardEvent<HTMLButtonElement>) => void;
  /** The chip has a context menu (Unpin, Edit…, Delete). */
  hasMenu?: boolean;
}) {
  const style: CSSProperties = {
    ...CHIP_STYLE,
    color: props.tint,
    background: `color-mix(in srgb, ${props.tint} var(--tint-2), var(--bg-elevated))`,
  };
  return (
    <button
      type="button"
      className="glass-pill quickchip"
      style={style}
      aria-haspopup={props.hasMenu ? "menu" : undefined}
      onClick={props.onClick}
      onContextMenu={props.onContextMenu}
      onKeyDown={props.onKeyDown}
    >
      {props.icon && <span style={{ fontSize: "var(--text-sm)" }}>{props.icon}</span>}
      <span>{props.label}</span>
    </button>
  );
}
