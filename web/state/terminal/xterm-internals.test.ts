import { Terminal } from "@xterm/xterm";
import { describe, expect, it } from "vitest";
import { probeInternals, xtermInternals } from "./xterm-internals";

type Fields = Record<string, unknown>;

function fields(value: unknown, ...path: string[]): Fields {
  let at = value as Fields;
  for (const name of path) at = at[name] as Fields;
  return at;
}

/** Gives the cells the emulator's buffer hands out their two attribute words through `words` instead. */
function withCellWords(terminal: Terminal, words: (cell: Fields) => PropertyDescriptorMap): void {
  const normal = terminal.buffer.normal;
  const nullCell = normal.getNullCell.bind(normal);
  normal.getNullCell = () => {
    const cell = nullCell();
    Object.defineProperties(cell, words(cell as unknown as Fields));
    return cell;
  };
}

describe("the emulator's internals", () => {
  it("are taken as they are in the emulator this page ships", () => {
    const terminal = new Terminal({ cols: 10, rows: 4, allowProposedApi: true });
    expect(probeInternals(terminal)).not.toBeNull();
    terminal.dispose();
    expect(xtermInternals()).not.toBeNull();
  });

  // Each case changes one thing the fast paths rely on, as another release of the emulator might.
  it.each<[string, (terminal: Terminal) => void]>([
    ["no core", (terminal) => delete fields(terminal)._core],
    ["a write queue that cannot be told of input", (terminal) => (fields(terminal, "_core", "_writeBuffer").handleUserInput = undefined)],
    ["a write queue told of input that still parses on a later turn", (terminal) => (fields(terminal, "_core", "_writeBuffer").handleUserInput = () => {})],
    ["the cursor's attributes kept elsewhere", (terminal) => delete fields(terminal, "_core", "_inputHandler")._curAttrData],
    [
      "the parser's state named rather than numbered",
      (terminal) => Object.defineProperty(fields(terminal, "_core", "_inputHandler", "_parser"), "currentState", { get: () => "ground", set: () => {} }),
    ],
    ["the character set's level kept elsewhere", (terminal) => delete fields(terminal, "_core", "_charsetService").glevel],
    [
      "a character set level that no longer follows a shift",
      (terminal) => Object.defineProperty(fields(terminal, "_core", "_charsetService"), "glevel", { get: () => 0, set: () => {} }),
    ],
    ["the scroll region kept elsewhere", (terminal) => delete fields(terminal, "_core", "_bufferService", "buffer").scrollTop],
    [
      "a scroll region that no longer follows the margins set",
      (terminal) =>
        Object.defineProperties(fields(terminal, "_core", "_bufferService", "buffer"), {
          scrollTop: { get: () => 0, set: () => {} },
          scrollBottom: { get: () => terminal.rows - 1, set: () => {} },
        }),
    ],
    [
      "cells whose colours are no longer where their getters read them",
      (terminal) =>
        withCellWords(terminal, (cell) => ({
          fg: { get: () => undefined, set: (word: number) => (cell.foreground = word) },
          bg: { get: () => undefined, set: (word: number) => (cell.background = word) },
        })),
    ],
    [
      "cells that read their foreground and background swapped",
      (terminal) =>
        withCellWords(terminal, (cell) => ({
          fg: { get: () => cell.second, set: (word: number) => (cell.first = word) },
          bg: { get: () => cell.first, set: (word: number) => (cell.second = word) },
        })),
    ],
  ])("are refused with %s", (_case, change) => {
    const terminal = new Terminal({ cols: 10, rows: 4, allowProposedApi: true });
    change(terminal);
    expect(probeInternals(terminal)).toBeNull();
  });
});
