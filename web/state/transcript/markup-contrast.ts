// The minimum contrast for the transcript's colours, applied when it is drawn: the stored rows
// keep the colours the program asked for, and each drawn run has its colour moved just far
// enough from the colour behind it, as the live terminal's renderer does for its cells.
import { parseHexColor, toHexColor, withMinimumContrast, type Rgb } from "../theme/contrast";

export interface ContrastSurface {
  ratio: number;
  /** Behind text that sets no background of its own. */
  background: Rgb;
  /** Of text that sets no colour of its own. */
  foreground: Rgb;
  /** The page's colours that markup names by token (inverse video uses them), by their CSS text. */
  tokens: ReadonlyMap<string, Rgb>;
}

/** Dim text needs half the contrast, or it could not be told from text that is not dim. */
const DIM_DECLARATION = "opacity:0.6";
/** True-colour output can name millions of styles; the cache starts over past this many. */
const STYLE_CACHE_LIMIT = 4096;

export class MarkupContrast {
  /** Equal for two surfaces that draw every colour alike. */
  readonly key: string;
  private readonly styles = new Map<string, string>();

  constructor(private readonly surface: ContrastSurface) {
    const tokens = [...surface.tokens].map(([name, rgb]) => name + "=" + toHexColor(rgb));
    this.key = [surface.ratio, toHexColor(surface.background), toHexColor(surface.foreground), ...tokens].join(" ");
  }

  /** A run's style as it is drawn: its colour moved from what is behind it as far as needed. */
  styleOf(style: string): string {
    if (this.surface.ratio <= 1 || style === "") return style;
    const known = this.styles.get(style);
    if (known !== undefined) return known;
    if (this.styles.size >= STYLE_CACHE_LIMIT) this.styles.clear();
    const adjusted = this.adjust(style);
    this.styles.set(style, adjusted);
    return adjusted;
  }

  private colorOf(value: string | undefined): Rgb | null {
    if (value === undefined) return null;
    return parseHexColor(value) ?? this.surface.tokens.get(value) ?? null;
  }

  private adjust(style: string): string {
    const declarations = style.split(";");
    const valueOf = (property: string) =>
      declarations.find((declaration) => declaration.startsWith(property + ":"))?.slice(property.length + 1);
    const colorText = valueOf("color");
    const backgroundText = valueOf("background");
    const foreground = colorText === undefined ? this.surface.foreground : this.colorOf(colorText);
    const background = backgroundText === undefined ? this.surface.background : this.colorOf(backgroundText);
    if (!foreground || !background) return style;
    const ratio = this.surface.ratio / (declarations.includes(DIM_DECLARATION) ? 2 : 1);
    const drawn = withMinimumContrast(foreground, background, ratio);
    if (drawn === foreground) return style;
    const color = "color:" + toHexColor(drawn);
    if (colorText === undefined) return [color, ...declarations].join(";");
    return declarations.map((declaration) => (declaration.startsWith("color:") ? color : declaration)).join(";");
  }
}
