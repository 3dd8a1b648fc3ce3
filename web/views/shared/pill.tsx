import type { CSSProperties, ReactNode } from "react";

export function Pill({ className, style, children }: { className?: string; style?: CSSProperties; children: ReactNode }) {
  return (
    <span className={className ? `glass-pill ${className}` : "glass-pill"} style={style}>
      {children}
    </span>
  );
}
