import type { MouseEvent, ReactNode } from "react";

const SIZES = {
  sm: { side: 28, font: "var(--text-md)" },
  md: { side: 32, font: "var(--text-lg)" },
  lg: { side: 38, font: "var(--text-xl)" },
} as const;

export interface IconButtonProps {
  size?: "sm" | "md" | "lg";
  className?: string;
  title?: string;
  /** The accessible name; the title when not given, since the glyph alone names nothing. */
  label?: string;
  disabled?: boolean;
  onClick?: (event: MouseEvent<HTMLButtonElement>) => void;
  onContextMenu?: (event: MouseEvent<HTMLButtonElement>) => void;
  children: ReactNode;
}

/** A round glass button holding a glyph. */
export function IconButton({ size = "md", className, title, label, disabled, onClick, onContextMenu, children }: IconButtonProps) {
  const { side, font } = SIZES[size];
  return (
    <button
      type="button"
      className={className ? `icon-btn ${className}` : "icon-btn"}
      title={title}
      aria-label={label ?? title}
      disabled={disabled}
      onClick={onClick}
      onContextMenu={onContextMenu}
      style={{ width: side, height: side, fontSize: font }}
    >
      {children}
    </button>
  );
}
