const KIB = 1024;
const MIB = 1024 * 1024;
/** Kilobyte figures from this size on are shown without a decimal. */
const WHOLE_KIB_FROM = 10 * KIB;

/** A byte size as a short label: 512B, 1.5K, 10K, 1.0M. */
export function formatSize(bytes: number): string {
  if (bytes < KIB) return `${bytes}B`;
  if (bytes < MIB) return kibLabel(bytes);
  // Division by a power of two is exact, so toFixed rounds the true value half up.
  return `${(bytes / MIB).toFixed(1)}M`;
}

/** Like `formatSize` but without the megabyte step: large sizes stay in K. */
export function formatSizeInKib(bytes: number): string {
  return bytes < KIB ? `${bytes}B` : kibLabel(bytes);
}

function kibLabel(bytes: number): string {
  return `${(bytes / KIB).toFixed(bytes < WHOLE_KIB_FROM ? 1 : 0)}K`;
}
