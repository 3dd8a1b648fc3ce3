/** The ten tab colours, in the order new tabs take them. */
export const BRAND_COLORS: readonly string[] = [
  "#F995C1",
  "#C4A8F5",
  "#7FE3F0",
  "#86E0B8",
  "#FFB08E",
  "#FFCE85",
  "#FF8FA3",
  "#9CB8F5",
  "#E8E4F0",
  "#3D3549",
];

export function brandColorAt(rotation: number): string {
  const length = BRAND_COLORS.length;
  return BRAND_COLORS[((rotation % length) + length) % length]!;
}
