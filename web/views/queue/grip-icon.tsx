const DOT_CENTRES: readonly (readonly [number, number])[] = [
  [2, 2],
  [6, 2],
  [2, 7],
  [6, 7],
  [2, 12],
  [6, 12],
];

/** Six dots marking a card that can be dragged. */
export function GripIcon() {
  return (
    <svg width="8" height="14" viewBox="0 0 8 14" fill="currentColor" opacity="0.4">
      {DOT_CENTRES.map(([cx, cy]) => (
        <circle key={`${cx},${cy}`} cx={cx} cy={cy} r="1.2" />
      ))}
    </svg>
  );
}
