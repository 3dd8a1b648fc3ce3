import type { CSSProperties, DragEvent, HTMLAttributes, ReactNode } from "react";

export interface CardProps {
  active?: boolean;
  /** A drawable colour (already theme-adjusted); tints the card while active. */
  accent?: string;
  /** The accent bar on the left edge, drawn only while active with an accent. */
  showBar?: boolean;
  padding?: string;
  className?: string;
  style?: CSSProperties;
  onClick?: () => void;
  draggable?: boolean;
  onDragStart?: (event: DragEvent<HTMLDivElement>) => void;
  /** Role, focus and keys, for a card that is itself a control. */
  control?: Pick<HTMLAttributes<HTMLDivElement>, "role" | "tabIndex" | "onKeyDown" | "aria-label" | "aria-current" | "aria-keyshortcuts">;
  children: ReactNode;
}

function tint(color: string, strength: string): string {
  return `color-mix(in srgb, ${color} var(${strength}), transparent)`;
}

function activeLook(accent: string): CSSProperties {
  return {
    background: `linear-gradient(135deg, ${tint(accent, "--tint-3")}, ${tint(accent, "--tint-2")} 45%, ${tint(accent, "--tint-1")})`,
    boxShadow: `inset 0 0 0 1px ${tint(accent, "--tint-3")}`,
  };
}

/** A glass card; the active one takes its accent's tint and, when asked, a bar on its left. */
export function Card({
  active = false,
  accent,
  showBar = false,
  padding = "8px 10px",
  className,
  style,
  onClick,
  draggable,
  onDragStart,
  control,
  children,
}: CardProps) {
  const tinted = active && accent !== undefined;
  const look: CSSProperties = { padding, ...(tinted ? activeLook(accent) : {}), ...style };
  return (
    <div
      {...control}
      className={`card${active ? " card-active" : ""}${className ? ` ${className}` : ""}`}
      style={look}
      onClick={onClick}
      draggable={draggable}
      onDragStart={onDragStart}
    >
      {tinted && showBar && (
        <span
          className="card-bar"
          style={{ background: accent, boxShadow: `0 0 6px color-mix(in srgb, ${accent} 50%, transparent)` }}
        />
      )}
      {children}
    </div>
  );
}
