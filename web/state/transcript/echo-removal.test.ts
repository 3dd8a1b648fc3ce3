import { describe, expect, it } from "vitest";
import { removeEcho } from "./echo-removal";

const ESC = "\x1b";

describe("removeEcho", () => {
  it.each([
    ["ls\r\n", "ls", "", "drops a chunk holding only the echo and its line break"],
    ["ls\r\nREADME.md  src\r\n", "ls", "README.md  src\r\n", "keeps the listing after the echo"],
    ["ls\nREADME.md", "ls", "README.md", "accepts a bare line feed after the echo"],
    ["total 0\r\n", "ls", "total 0\r\n", "keeps a chunk without the echo whole"],
    [`${ESC}[?2004lls\r\n${ESC}[34msrc${ESC}[0m\r\n`, "ls", `${ESC}[34msrc${ESC}[0m\r\n`, "skips escape sequences while counting"],
    ["% ls -la\r\n  drwx  .\r\n", "ls -la", "drwx  .\r\n", "starts at the first visible character of the rest"],
  ])("%j after %j gives %j (%s)", (raw, echo, expected) => {
    expect(removeEcho(raw, echo)).toBe(expected);
  });

  it.each([
    ["echo q-three\r\nq-three\r\n", "echo q-three", "q-three\r\n"],
    ["src ls\r\nsrc", "ls", "src"],
  ])("finds the rest after the echo, not inside or before it: %j", (raw, echo, expected) => {
    expect(removeEcho(raw, echo)).toBe(expected);
  });
});
