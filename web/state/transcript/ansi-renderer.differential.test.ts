import { describe, expect, it } from "vitest";
import fc from "fast-check";
import { applySgr, defaultStyle, escapeHtml, renderAnsi, stripAnsi } from "./ansi-renderer";
import * as reference from "./ansi-renderer.reference";

// The renderer was rewritten for speed; these properties hold it to the markup and plain text
// of the straightforward version it replaced, byte for byte.

const ESC = "\x1b";
const BEL = "\x07";

/** Integers at the edges the parser cares about: palette bounds, hex padding, exact-integer limit. */
const edgeNumber = fc.constantFrom(
  "0", "00", "1", "5", "2", "9", "15", "16", "22", "29", "37", "38", "39", "47", "48", "49",
  "97", "107", "108", "231", "255", "256", "0255", "300", "65535", "4294967296",
  "9007199254740991", "9007199254740992", "9007199254740993", "0009007199254740991",
  "99999999999999999999", "1".repeat(40), "0".repeat(40) + "7",
);

const parameter = fc.oneof(
  { weight: 4, arbitrary: fc.integer({ min: 0, max: 110 }).map(String) },
  { weight: 3, arbitrary: edgeNumber },
  { weight: 1, arbitrary: fc.constantFrom("", "?", "?25", "1?", "?;") },
  { weight: 1, arbitrary: fc.stringMatching(/^[0-9?]{0,25}$/) },
);

const extendedColor = fc.oneof(
  fc.tuple(fc.constantFrom("38", "48"), parameter).map(([target, index]) => `${target};5;${index}`),
  fc
    .tuple(fc.constantFrom("38", "48"), parameter, parameter, parameter)
    .map(([target, r, g, b]) => `${target};2;${r};${g};${b}`),
  // Cut short, so that the mode and the components are read as codes of their own.
  fc.tuple(fc.constantFrom("38", "48"), fc.constantFrom("5", "2", "2;1", "2;1;2", "")).map(([t, rest]) => `${t};${rest}`),
);

const parameterList = fc
  .array(fc.oneof({ weight: 3, arbitrary: parameter }, { weight: 2, arbitrary: extendedColor }), { maxLength: 8 })
  .map((pieces) => pieces.join(";"));

/** ESC "[", parameters, and "m", another final character, a character that ends the scan early, or nothing. */
const controlSequence = fc
  .tuple(
    parameterList,
    fc.oneof(
      { weight: 6, arbitrary: fc.constant("m") },
      { weight: 2, arbitrary: fc.constantFrom("A", "J", "K", "h", "l", "H", "M", "~", "@") },
      { weight: 1, arbitrary: fc.constantFrom(">", " ", "<", "&", "\n", ESC, "é", "\ud83d") },
      { weight: 1, arbitrary: fc.constant("") },
    ),
  )
  .map(([parameters, final]) => `${ESC}[${parameters}${final}`);

const operatingSystemCommand = fc
  .tuple(
    fc.string({ unit: fc.constantFrom("0", ";", "t", "<", "&", "\\", "[", "m", ESC, "é"), maxLength: 12 }),
    fc.constantFrom(BEL, `${ESC}\\`, "", ESC),
  )
  .map(([body, end]) => `${ESC}]${body}${end}`);

const shortEscape = fc.constantFrom(
  ESC, `${ESC}7`, `${ESC}=`, `${ESC}(`, `${ESC}(B`, `${ESC}(0`, `${ESC}(${ESC}`, `${ESC}${ESC}`, `${ESC}\\`, `${ESC}m`,
);

const textPiece = fc.oneof(
  fc.constantFrom("<", ">", "&", "&amp;", '"', "'", "</span>", "<script>", "\r\n", "\t", "\u0000", BEL, "[", ";", "m"),
  fc.constantFrom("é", "😀", "\ud83d", "\ude00", "\ud83d\ude00", "\ufffd", "→"),
  fc.string({ maxLength: 6 }),
  fc.string({ unit: "binary", maxLength: 4 }),
);

/** Terminal output dense with escape sequences, well-formed and not. */
const escapeRichOutput = fc
  .array(
    fc.oneof(
      { weight: 5, arbitrary: controlSequence },
      { weight: 1, arbitrary: operatingSystemCommand },
      { weight: 1, arbitrary: shortEscape },
      { weight: 5, arbitrary: textPiece },
    ),
    { maxLength: 30 },
  )
  .map((pieces) => pieces.join(""));

const churnCode = fc.constantFrom(
  "", "0", "1", "2", "3", "4", "9", "22", "23", "24", "29", "31", "39", "44", "49", "38;5;1", "48;2;1;2;3",
);

/** Many short stretches whose styles come and go, so that styles recur and differ by one attribute. */
const styleChurn = fc
  .array(fc.tuple(fc.array(churnCode, { minLength: 1, maxLength: 3 }), fc.constantFrom("a", "<", "")), { maxLength: 20 })
  .map((stretches) => stretches.map(([codes, text]) => `${ESC}[${codes.join(";")}m${text}`).join(""));

const sequenceCharacter = fc.constantFrom(ESC, "[", "]", "(", ";", "?", "m", "1", "3", "8", "5", "2", "<", "&", BEL, "\\");

const anyOutput = fc.oneof(
  { weight: 6, arbitrary: escapeRichOutput },
  { weight: 2, arbitrary: styleChurn },
  { weight: 1, arbitrary: fc.string({ unit: "binary", maxLength: 60 }) },
  { weight: 1, arbitrary: fc.string({ unit: sequenceCharacter, maxLength: 60 }) },
);

describe("the rewritten renderer matches the version it replaced", () => {
  it("renders every input to the same markup", () => {
    fc.assert(
      fc.property(anyOutput, (input) => {
        expect(renderAnsi(input)).toBe(reference.renderAnsi(input));
      }),
      { numRuns: 10000 },
    );
  });

  it("strips every input to the same plain text", () => {
    fc.assert(
      fc.property(anyOutput, (input) => {
        expect(stripAnsi(input)).toBe(reference.stripAnsi(input));
      }),
      { numRuns: 10000 },
    );
  });

  it("escapes every text the same way", () => {
    fc.assert(
      fc.property(fc.oneof(fc.string({ unit: "binary", maxLength: 40 }), escapeRichOutput), (input) => {
        expect(escapeHtml(input)).toBe(reference.escapeHtml(input));
      }),
      { numRuns: 2000 },
    );
  });

  it("applies any list of numbers a caller passes to the same style", () => {
    const code = fc.oneof(
      fc.integer({ min: -2, max: 110 }),
      fc.constantFrom(256, 300, Number.MAX_SAFE_INTEGER, 2 ** 53, 1.5, 30.5, -0, NaN, Infinity),
    );
    fc.assert(
      fc.property(fc.array(code, { maxLength: 12 }), (codes) => {
        const style = defaultStyle();
        const expected = reference.defaultStyle();
        applySgr(codes, style);
        reference.applySgr(codes, expected);
        expect(style).toEqual(expected);
      }),
      { numRuns: 2000 },
    );
  });

  // Inputs beyond the generators' reach: long runs and sequences spanning many pieces.
  it.each<[string, string]>([
    ["a long coloured listing", Array.from({ length: 200 }, (_, i) => `${ESC}[1;38;5;${i % 256}m${i}&<${ESC}[0m ${ESC}[2K`).join("\n")],
    ["a true-colour gradient", Array.from({ length: 300 }, (_, i) => `${ESC}[48;2;${i};${255 - (i % 256)};${i * 7}m▀`).join("")],
    ["a parameter list of thousands of pieces", `${ESC}[${"38;5;".repeat(3000)}1mx`],
    ["an exact-integer limit followed by a palette index", `${ESC}[38;5;9007199254740992;1mx${ESC}[38;5;9007199254740991;1my`],
    ["an unterminated sequence after styled text", `${ESC}[31mred${ESC}[${"1;".repeat(500)}`],
    ["an unterminated operating-system command after styled text", `${ESC}[31mred${ESC}]0;${"<t>".repeat(500)}`],
  ])("renders %s the same", (_name, input) => {
    expect(renderAnsi(input)).toBe(reference.renderAnsi(input));
    expect(stripAnsi(input)).toBe(reference.stripAnsi(input));
  });
});
