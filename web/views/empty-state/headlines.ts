export interface Headline {
  readonly first: string;
  /** Drawn in the accent colour. */
  readonly second: string;
}

/** One pair per pane position; panes past the end reuse the last pair. */
export const GUM_HEADLINES: readonly Headline[] = [
  { first: "Unwrap a", second: "fresh idea." },
  { first: "Start chuing", second: "another." },
  { first: "Double bubble.", second: "Double trouble." },
  { first: "Stick to it.", second: "Ship it." },
  { first: "Five isn't enough?", second: "Didn't think so." },
  { first: "Mouth's getting full.", second: "Add one more." },
  { first: "Lucky number seven.", second: "Chew on that." },
  { first: "Another one.", second: "DJ Quorvel approves." },
  { first: "Your dentist", second: "would not approve." },
  { first: "Double digits.", second: "Big chewer energy." },
  { first: "Eleven terminals?", second: "You absolute machine." },
  { first: "At this point,", second: "you're the whole pack." },
  { first: "Jaw's not tired?", second: "Respect." },
  { first: "Fourteen sticks deep.", second: "Can't stop now." },
  { first: "Terminal hoarding", second: "is not a crime." },
  { first: "Who needs RAM?", second: "You've got flavor." },
  { first: "This is getting", second: "out of hand." },
  { first: "Eighteen?!", second: "You're built different." },
  { first: "One more and", second: "we call it art." },
  { first: "Twenty terminals.", second: "Legend." },
];

/** The headline of the pane at a 1-based grid position. */
export function headlineFor(position: number): Headline {
  const index = Math.min(Math.max(Math.floor(position), 1), GUM_HEADLINES.length) - 1;
  // The index is clamped into the table, which is never empty.
  return GUM_HEADLINES[index]!;
}
