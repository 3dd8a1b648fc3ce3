// Counts in control sequences cut down to what the screen can use, before the emulator sees them.
// The emulator repeats its work once per count for scrolls, line and character inserts and
// deletes, tabs and REP: `CSI 999999999 S` holds the page for minutes and REP of a huge count
// allocates the whole repetition. Past the screen's size more of the same changes nothing, so a
// count above it is lowered to it; every other byte passes through as it came. Sequences are
// recognised as the emulator's parser does: ESC [ or C1 CSI, parameters, intermediates, a final
// byte, with C0 controls inside executed in place and ESC, CAN, SUB or C1 controls aborting it.

/** The emulator's screen: its size and the history it keeps above it. */
export interface ScreenExtent {
  columns: number;
  rows: number;
  scrollback: number;
}

/** The count that does what `count` does on this screen; equal to it when the screen can use it all. */
type Reduce = (count: number, extent: ScreenExtent) => number;
const ROWS: Reduce = (count, extent) => Math.min(count, extent.rows);
const COLUMNS: Reduce = (count, extent) => Math.min(count, extent.columns);
/**
 * REP writes characters that wrap and scroll. Once they fill the screen and its history, each
 * further line of them changes nothing but where the cursor ends, which repeats every line: the
 * count keeps its place within a line of one- or two-cell characters.
 */
const REPEATS: Reduce = (count, extent) => {
  const cells = extent.columns * (extent.rows + extent.scrollback);
  if (count <= cells) return count;
  const half = Math.floor(extent.columns / 2);
  const line = half < 1 || extent.columns % 2 === 0 ? extent.columns : extent.columns * half;
  return cells + ((count - cells) % line);
};

/** By intermediates and final byte: the sequences whose count the emulator loops over. */
const LIMITS: ReadonlyMap<string, Reduce> = new Map([
  ["S", ROWS], // SU
  ["T", ROWS], // SD
  ["L", ROWS], // IL
  ["M", ROWS], // DL
  ["@", COLUMNS], // ICH
  ["P", COLUMNS], // DCH
  ["X", COLUMNS], // ECH
  ["I", COLUMNS], // CHT
  ["Z", COLUMNS], // CBT
  [" @", COLUMNS], // SL
  [" A", COLUMNS], // SR
  ["'}", COLUMNS], // DECIC
  ["'~", COLUMNS], // DECDC
  ["b", REPEATS], // REP
]);

/**
 * Longer than any sequence a program writes; one this long is dropped, since holding it for its
 * final byte could otherwise grow without end.
 */
const MAX_HELD = 1024;
/** The emulator's own ceiling for a parameter. */
const MAX_VALUE = 0x7fffffff;

/** The final bytes of those sequences, to pass others by without building their name. */
const COUNTED_FINALS = new Set([...LIMITS.keys()].map((name) => name.charCodeAt(name.length - 1)));

const ESC = 0x1b;
const CSI_C1 = 0x9b;
/**
 * An introducer, unless what follows is a whole sequence of the usual form whose final byte is
 * none of those above: colours and cursor moves, most of what programs write, are passed over
 * here in one step.
 */
const NEEDS_A_LOOK =
  /\x1b(?!\[[\x30-\x3f]*[\x20-\x2f]*[B-HJKNOQRU-WY\x5b-\x60ac-z{|])|\x9b(?![\x30-\x3f]*[\x20-\x2f]*[B-HJKNOQRU-WY\x5b-\x60ac-z{|])/g;
const DIGITS = /\d+/g;
const CONTROLS = /[\x00-\x1f\x7f]/g;

const enum Phase {
  /** Between sequences. */
  Ground,
  /** An ESC at the end of a chunk: a CSI if "[" follows. */
  Escape,
  /** After the introducer, before anything else. */
  Entry,
  Parameters,
  Intermediates,
  /** Malformed: the emulator ignores it up to its final byte. */
  Ignore,
  /** Too long to hold: dropped up to its final byte. */
  Drop,
}

export class CsiCountClamp {
  private phase = Phase.Ground;
  /** The sequence so far, from its introducer, when a chunk ended inside it. */
  private held = "";
  private prefix = "";
  private intermediates = "";
  private value = 0;
  private largest = 0;

  /** The chunk as the emulator should see it; a sequence cut off at its end waits for the next chunk. */
  clamp(chunk: string, extent: ScreenExtent): string {
    const data = this.held === "" ? chunk : this.held + chunk;
    let index = this.held.length;
    this.held = "";
    let out = "";
    /** Data before this index is in `out` or was dropped. */
    let copied = 0;
    /** Where the sequence being read begins, or -1 between sequences. */
    let start = this.phase === Phase.Ground ? -1 : 0;
    // Below both sides of the screen no count needs a look at what it counts.
    const smallest = Math.min(extent.rows, extent.columns);
    while (index < data.length) {
      if (this.phase === Phase.Ground) {
        NEEDS_A_LOOK.lastIndex = index;
        if (!NEEDS_A_LOOK.test(data)) break;
        start = NEEDS_A_LOOK.lastIndex - 1;
        index = start + 1;
        if (data.charCodeAt(start) === CSI_C1) {
          this.begin();
          continue;
        }
        this.phase = Phase.Escape;
      }
      if (this.phase === Phase.Escape) {
        if (index === data.length) break;
        if (data.charCodeAt(index) === 0x5b) {
          index += 1;
          this.begin();
        } else {
          this.phase = Phase.Ground;
          start = -1;
        }
        continue;
      }
      const code = data.charCodeAt(index);
      if (code === ESC || code === 0x18 || code === 0x1a || code >= 0x80) {
        // Aborted: the emulator drops it, and this byte starts over.
        if (this.phase === Phase.Drop) copied = index;
        this.phase = Phase.Ground;
        start = -1;
        continue;
      }
      index += 1;
      if (code < 0x20 || code === 0x7f) {
        // Executed (or ignored) where it stands; the sequence goes on.
        if (this.phase === Phase.Drop) {
          out += data[index - 1]!;
          copied = index;
        }
        continue;
      }
      if (this.phase === Phase.Drop || this.phase === Phase.Ignore) {
        if (code >= 0x40) {
          if (this.phase === Phase.Drop) copied = index;
          this.phase = Phase.Ground;
          start = -1;
        }
        continue;
      }
      if (code >= 0x40) {
        const reduce =
          this.largest > smallest && this.prefix === "" && COUNTED_FINALS.has(code)
            ? LIMITS.get(this.intermediates + data[index - 1]!)
            : undefined;
        // Counts below the largest change only if it does.
        if (reduce !== undefined && reduce(this.largest, extent) !== this.largest) {
          out += data.slice(copied, start) + rewritten(data.slice(start, index), (count) => reduce(count, extent));
          copied = index;
        }
        this.phase = Phase.Ground;
        start = -1;
      } else if (code >= 0x30) {
        if (code >= 0x3c) {
          if (this.phase === Phase.Entry) {
            this.prefix = data[index - 1]!;
            this.phase = Phase.Parameters;
          } else this.phase = Phase.Ignore;
        } else if (this.phase === Phase.Intermediates) {
          this.phase = Phase.Ignore;
        } else {
          this.phase = Phase.Parameters;
          // The parameters in one run, the usual case, without a turn of the loop for each.
          let value = this.value;
          let largest = this.largest;
          for (let next = code; ; next = data.charCodeAt(index++)) {
            if (next >= 0x30 && next <= 0x39) {
              value = Math.min(value * 10 + next - 0x30, MAX_VALUE);
              if (value > largest) largest = value;
            } else if (next === 0x3a || next === 0x3b) {
              value = 0;
            } else {
              index -= 1;
              break;
            }
            if (index === data.length) break;
          }
          this.value = value;
          this.largest = largest;
        }
      } else {
        this.intermediates += data[index - 1]!;
        this.phase = Phase.Intermediates;
      }
    }
    if (start >= 0) {
      if (this.phase === Phase.Drop) {
        copied = data.length;
      } else if (data.length - start > MAX_HELD) {
        this.phase = Phase.Drop;
        out += data.slice(copied, start) + (data.slice(start + 1).match(CONTROLS)?.join("") ?? "");
        copied = data.length;
      } else {
        out += data.slice(copied, start);
        this.held = data.slice(start);
        copied = data.length;
      }
    }
    if (copied === 0) return data;
    return out + data.slice(copied);
  }

  private begin(): void {
    this.phase = Phase.Entry;
    this.prefix = "";
    this.intermediates = "";
    this.value = 0;
    this.largest = 0;
  }
}

/**
 * The whole sequence with each count reduced. Controls inside it run before the sequence acts
 * either way, so they go ahead of it, and its digits read as the emulator joins them.
 */
function rewritten(sequence: string, reduce: (count: number) => number): string {
  const controls = sequence.slice(1).match(CONTROLS)?.join("") ?? "";
  const bare = sequence[0] + sequence.slice(1).replace(CONTROLS, "");
  return controls + bare.replace(DIGITS, (digits) => String(reduce(Math.min(Number(digits), MAX_VALUE))));
}
