import type { ReactNode } from "react";

function StrokeIcon({ size, strokeWidth, children }: { size: number; strokeWidth: string; children: ReactNode }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 16 16"
      fill="none"
      stroke="currentColor"
      strokeWidth={strokeWidth}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      {children}
    </svg>
  );
}

export function AttachIcon() {
  return (
    <StrokeIcon size={15} strokeWidth="1.6">
      <path d="M8 10V2M8 2L5 5M8 2L11 5" />
      <path d="M3 10v3a1 1 0 0 0 1 1h8a1 1 0 0 0 1-1v-3" />
    </StrokeIcon>
  );
}

export function SendIcon() {
  return (
    <StrokeIcon size={16} strokeWidth="2">
      <path d="M8 13V3" />
      <path d="M3.5 7.5L8 3L12.5 7.5" />
    </StrokeIcon>
  );
}
