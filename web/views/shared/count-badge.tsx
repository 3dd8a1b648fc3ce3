/** Either a glowing attention dot or a small number pill; the number form hides at zero. */
export function CountBadge({ dot, color = "var(--caution)", count }: { dot?: boolean; color?: string; count?: number }) {
  if (dot) return <span className="count-badge-dot" style={{ background: color, boxShadow: `0 0 6px ${color}` }} />;
  if (count === undefined || !(count > 0)) return null;
  return <span className="count-badge">{count}</span>;
}
