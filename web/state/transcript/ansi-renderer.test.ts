import { describe, expect, it } from "vitest";
import fc from "fast-check";
import {
  ANSI_PALETTE,
  applySgr,
  defaultStyle,
  escapeHtml,
  renderAnsi,
  stripAnsi,
  styleToCss,
  type TextStyle,
} from "./ansi-renderer";

const ESC = "\x1b";
const BEL = "\x07";

describe("ANSI_PALETTE", () => {
  it("holds 256 lower-case six-digit colours", () => {
    expect(ANSI_PALETTE).toHaveLength(256);
    for (const colour of ANSI_PALETTE) expect(colour).toMatch(/^#[0-9a-f]{6}$/);
  });

  it.each([
    [0, "#000000"],
    [1, "#cc0000"],
    [7, "#cccccc"],
    [8, "#555555"],
    [15, "#ffffff"],
    [16, "#000000"],
    [21, "#0000ff"],
    [196, "#ff0000"],
    [231, "#ffffff"],
    [232, "#080808"],
    [255, "#eeeeee"],
  ])("has index %i as %s", (index, colour) => {
    expect(ANSI_PALETTE[index]).toBe(colour);
  });
});

describe("escapeHtml", () => {
  it("escapes ampersands before angle brackets and leaves quotes alone", () => {
    expect(escapeHtml(`a<b>&c "q" 'r' &lt;`)).toBe(`a&lt;b&gt;&amp;c "q" 'r' &amp;lt;`);
  });
});

describe("styleToCss", () => {
  const style = (fields: Partial<TextStyle>): TextStyle => ({ ...defaultStyle(), ...fields });

  it.each<[string, Partial<TextStyle>, string]>([
    ["no attributes", {}, ""],
    ["every attribute in declaration order", { fg: "#111111", bg: "#222222", bold: true, dim: true, italic: true, underline: true, strikethrough: true },
      "color:#111111;background:#222222;font-weight:bold;opacity:0.6;font-style:italic;text-decoration:underline line-through"],
    ["underline alone", { underline: true }, "text-decoration:underline"],
    ["strikethrough alone", { strikethrough: true }, "text-decoration:line-through"],
    ["background and dim", { bg: "#000000", dim: true }, "background:#000000;opacity:0.6"],
  ])("writes %s", (_name, fields, css) => {
    expect(styleToCss(style(fields))).toBe(css);
  });
});

describe("applySgr", () => {
  const after = (codes: number[], start: Partial<TextStyle> = {}): TextStyle => {
    const style = { ...defaultStyle(), ...start };
    applySgr(codes, style);
    return style;
  };

  it.each<[string, number[], Partial<TextStyle>, Partial<TextStyle>]>([
    ["0 resets every field", [0], { fg: "#cc0000", bold: true, underline: true }, {}],
    ["22 clears bold and dim", [22], { bold: true, dim: true, italic: true }, { italic: true }],
    ["23, 24 and 29 clear their flags", [23, 24, 29], { italic: true, underline: true, strikethrough: true }, {}],
    ["30-37 pick standard foregrounds", [33], {}, { fg: "#cccc00" }],
    ["40-47 pick standard backgrounds", [44], {}, { bg: "#0000cc" }],
    ["90-97 pick bright foregrounds", [91], {}, { fg: "#ff5555" }],
    ["100-107 pick bright backgrounds", [107], {}, { bg: "#ffffff" }],
    ["39 and 49 clear the colours", [39, 49], { fg: "#cc0000", bg: "#cc0000" }, {}],
    ["38;5;N picks a palette foreground", [38, 5, 196], {}, { fg: "#ff0000" }],
    ["48;5;N picks a palette background", [48, 5, 21], {}, { bg: "#0000ff" }],
    ["38;5 with an index out of range keeps the colour and consumes it", [38, 5, 300, 1], { fg: "#cc0000" }, { fg: "#cc0000", bold: true }],
    ["38;2;R;G;B sets a true colour", [38, 2, 255, 128, 0], {}, { fg: "#ff8000" }],
    ["48;2 pads each component to two digits", [48, 2, 1, 2, 3], {}, { bg: "#010203" }],
    ["38;2 with a component above 255 writes more digits", [38, 2, 256, 0, 0], {}, { fg: "#1000000" }],
    ["38;2 with too few elements reads 2 as dim", [38, 2, 255, 128], {}, { dim: true }],
    ["38 alone is nothing", [38], {}, {}],
    ["38;5 without an index reads 5 as a code", [38, 5], {}, {}],
    ["blink, inverse and hidden do nothing", [5, 7, 8, 53], {}, {}],
  ])("%s", (_name, codes, start, expected) => {
    expect(after(codes, start)).toEqual({ ...defaultStyle(), ...expected });
  });
});

describe("renderAnsi", () => {
  it.each<[string, string, string]>([
    ["a coloured word followed by plain text", `${ESC}[31mred${ESC}[0mplain`, `<span style="color:#cc0000">red</span>plain`],
    ["combined attributes", `${ESC}[1;4;9mx`, `<span style="font-weight:bold;text-decoration:underline line-through">x</span>`],
    ["a 256-colour foreground", `${ESC}[38;5;196mx`, `<span style="color:#ff0000">x</span>`],
    ["an out-of-range palette index, keeping the previous style", `${ESC}[32ma${ESC}[38;5;300mb`,
      `<span style="color:#00cc00">a</span><span style="color:#00cc00">b</span>`],
    ["a true colour", `${ESC}[38;2;255;128;0mx`, `<span style="color:#ff8000">x</span>`],
    ["a true colour with too few elements", `${ESC}[38;2;255;128mx`, `<span style="opacity:0.6">x</span>`],
    ["ESC[m as a reset", `${ESC}[1ma${ESC}[mb`, `<span style="font-weight:bold">a</span>b`],
    ["an empty parameter as 0", `${ESC}[1;mb`, `b`],
    ["erase and mode changes removed without touching the style", `${ESC}[31ma${ESC}[2Jb${ESC}[?25lc`, `<span style="color:#cc0000">abc</span>`],
    ["text with markup characters escaped", "a<b>&c", "a&lt;b&gt;&amp;c"],
    ["a terminated window title removed", `${ESC}]0;title${BEL}after`, "after"],
    ["a window title ended by ESC backslash removed", `${ESC}]7;file:///tmp${ESC}\\after`, "after"],
    ["an unterminated operating-system command dropped to the end", `before${ESC}]0;title and more`, "before"],
    ["an unterminated control sequence kept as characters", `x${ESC}[12`, `x${ESC}[12`],
    ["an ESC at the very end kept as a character", `x${ESC}`, `x${ESC}`],
    ["ESC plus one character removed", `a${ESC}7b${ESC}=c`, "abc"],
    ["a character-set designation removed with its extra character", `a${ESC}(0b${ESC}(Bc`, "abc"],
    ["a CSI ended by a non-letter removed", `a${ESC}[3~b`, "ab"],
    ["a question mark after other parameters removed", `a${ESC}[1;?hb`, "ab"],
    ["a question-mark piece in SGR ignored", `${ESC}[?1;4mx`, `<span style="text-decoration:underline">x</span>`],
    ["a scan ended early by another character", `a${ESC}[>4;1mb`, "a4;1mb"],
    ["line breaks, tabs and control characters unchanged", "a\r\n\tb\x08", "a\r\n\tb\x08"],
    ["two unchanged styles in a row as two spans", `${ESC}[31ma${ESC}[31mb`, `<span style="color:#cc0000">a</span><span style="color:#cc0000">b</span>`],
    ["a style with no text after it as nothing", `a${ESC}[31m`, "a"],
  ])("renders %s", (_name, input, markup) => {
    expect(renderAnsi(input)).toBe(markup);
  });
});

describe("stripAnsi", () => {
  it.each<[string, string, string]>([
    ["SGR and cursor sequences", `${ESC}[1;31mred${ESC}[0m ${ESC}[2K`, "red "],
    ["a private mode sequence", `${ESC}[?25lx${ESC}[?2004h`, "x"],
    ["terminated operating-system commands", `${ESC}]0;t${BEL}a${ESC}]7;p${ESC}\\b`, "ab"],
    ["ESC ( B", `${ESC}(Bx`, "x"],
  ])("removes %s", (_name, input, plain) => {
    expect(stripAnsi(input)).toBe(plain);
  });

  // The output pipeline relies on each function's own treatment of these.
  it.each<[string, string, string, string]>([
    ["a CSI ending in a non-letter", `a${ESC}[3~b`, "ab", `a${ESC}[3~b`],
    ["a question mark after other parameters", `a${ESC}[1;?hb`, "ab", `a${ESC}[1;?hb`],
    ["an unterminated operating-system command", `a${ESC}]0;title`, "a", `a${ESC}]0;title`],
    ["ESC plus a single character", `a${ESC}7b`, "ab", `a${ESC}7b`],
    ["ESC ( 0", `a${ESC}(0b`, "ab", `a${ESC}(0b`],
  ])("and renderAnsi differ on %s", (_name, input, rendered, stripped) => {
    expect(renderAnsi(input)).toBe(rendered);
    expect(stripAnsi(input)).toBe(stripped);
  });
});

// --- security: the markup grammar ---

const DECLARATION = [
  "color:#[0-9a-f]+",
  "background:#[0-9a-f]+",
  "font-weight:bold",
  "opacity:0\\.6",
  "font-style:italic",
  "text-decoration:(?:underline line-through|underline|line-through)",
];
const DECLARATION_PATTERNS = DECLARATION.map((d) => new RegExp(`^${d}$`));

/** True when the style is one or more known declarations, each at most once and in their fixed order. */
function wellFormedStyle(css: string): boolean {
  let previous = -1;
  for (const declaration of css.split(";")) {
    const index = DECLARATION_PATTERNS.findIndex((pattern) => pattern.test(declaration));
    if (index <= previous) return false;
    previous = index;
  }
  return true;
}
const OPEN_TAG = /^<span style="([^"]*)">/;
const TEXT = /^(?:[^<>&]|&amp;|&lt;|&gt;)+/;

/**
 * Checks markup against the only grammar the renderer may produce: escaped text, a non-nesting
 * opening span whose style is well-formed declarations, and "</span>". Returns a reason, or null.
 */
function grammarViolation(markup: string): string | null {
  let rest = markup;
  let open = false;
  while (rest.length > 0) {
    const text = TEXT.exec(rest);
    if (text) {
      rest = rest.slice(text[0].length);
      continue;
    }
    if (rest.startsWith("</span>")) {
      if (!open) return "close without open";
      open = false;
      rest = rest.slice(7);
      continue;
    }
    const tag = OPEN_TAG.exec(rest);
    if (tag) {
      if (open) return "nested span";
      const css = tag[1]!;
      if (!wellFormedStyle(css)) return `bad style ${JSON.stringify(css)}`;
      open = true;
      rest = rest.slice(tag[0].length);
      continue;
    }
    return `unexpected markup at ${JSON.stringify(rest.slice(0, 30))}`;
  }
  return open ? "unclosed span" : null;
}

describe("grammarViolation", () => {
  it.each([
    ["<span style=\"color:red\">x</span>"],
    ["<span style=\"color:#fff\" onclick=\"x\">x</span>"],
    ["<b>x</b>"],
    ["a & b"],
    ["<span style=\"font-weight:bold;\">x</span>"],
    ["<span style=\"font-weight:bold;color:#fff\">x</span>"],
    ["<span style=\"color:#fff\"><span style=\"color:#fff\">x</span></span>"],
  ])("rejects %s", (markup) => {
    expect(grammarViolation(markup)).not.toBeNull();
  });

  it("accepts what the renderer writes", () => {
    expect(grammarViolation(`<span style="color:#ff8000;font-weight:bold">a&lt;b</span>c&amp;`)).toBeNull();
  });
});

const ALPHABET = [ESC, "[", "]", "(", ";", "?", "m", "0", "1", "2", "3", "5", "8", "9", "4", BEL, "\\",
  "<", ">", "&", '"', "'", "=", "/", "s", "p", "a", "n", " ", "\n", "\r", "é", "\u0000", "\ud83d", "\ude00"];

const escapeHeavyText = fc
  .array(fc.oneof(fc.constantFrom(...ALPHABET), fc.constantFrom(`${ESC}[`, `${ESC}]`, "38;2;", "38;5;", "48;2;")), { maxLength: 80 })
  .map((parts) => parts.join(""));

describe("renderAnsi on untrusted output", () => {
  it("writes only the allowed grammar for any input", () => {
    fc.assert(
      fc.property(fc.oneof(fc.string({ unit: "binary", maxLength: 60 }), escapeHeavyText), (input) => {
        const violation = grammarViolation(renderAnsi(input));
        if (violation) throw new Error(violation);
      }),
      { numRuns: 10000 },
    );
  });

  it.each([
    ["a closing tag and script", `</span><script>alert(1)</script>`],
    ["an attribute breakout", `"><img src=x onerror=alert(1)>`],
    ["a breakout inside a styled run", `${ESC}[31m"><img src=x onerror=alert(1)>${ESC}[0m</span><script>x</script>`],
    ["true-colour values that are not numbers", `${ESC}[38;2;255;0;0;"onmouseover=alert(1)mx`],
    ["a true colour with a huge component", `${ESC}[38;2;${"9".repeat(400)};1;1mx`],
    ["a palette index written with hundreds of digits", `${ESC}[38;5;${"1".repeat(400)}mx`],
    ["CSS hidden in an SGR parameter", `${ESC}[38;2;1;2;3;background:url(javascript:x)mx`],
    ["a style terminator in text", `${ESC}[1m";color:red;x:"</span>`],
    ["an operating-system command carrying markup", `${ESC}]0;<script>x</script>${BEL}<b>`],
    ["entities in the text", "&lt;script&gt; &#x3c;"],
  ])("keeps %s inert", (_name, payload) => {
    const markup = renderAnsi(payload);
    expect(grammarViolation(markup)).toBeNull();
    expect(markup).not.toMatch(/<(?!\/?span\b)/);
  });

  it("never throws on malformed or oversized sequences", () => {
    const inputs = [
      `${ESC}[${";".repeat(100000)}m`,
      `${ESC}[${"1;".repeat(100000)}`,
      `${ESC}]${"x".repeat(100000)}`,
      `${ESC}[`.repeat(50000),
      `${ESC}]`.repeat(50000),
      `${ESC}(`.repeat(50000),
      ESC.repeat(100000),
      `${ESC}[38;2;`.repeat(20000) + "m",
    ];
    for (const input of inputs) {
      expect(() => renderAnsi(input)).not.toThrow();
      expect(() => stripAnsi(input)).not.toThrow();
      expect(grammarViolation(renderAnsi(input))).toBeNull();
    }
  });

  it("keeps every visible character of plain text", () => {
    fc.assert(
      fc.property(fc.string({ maxLength: 60 }).filter((s) => !s.includes(ESC)), (input) => {
        const unescaped = renderAnsi(input).replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&amp;/g, "&");
        expect(unescaped).toBe(input);
      }),
      { numRuns: 1000 },
    );
  });
});
