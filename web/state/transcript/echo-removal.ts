import { stripAnsi } from "./ansi-renderer";

const ESC = "\x1b";
const ANCHOR_LENGTH = 20;

/**
 * Index in `raw` just past its first `visibleCount` visible characters.
 * A control sequence (ESC "[" through the next letter) and any other ESC pair count as nothing.
 */
function skipVisibleCharacters(raw: string, visibleCount: number): number {
  let index = 0;
  let passed = 0;
  while (passed < visibleCount && index < raw.length) {
    if (raw[index] === ESC) {
      if (raw[index + 1] === "[") {
        index += 2;
        while (index < raw.length && !isAsciiLetter(raw.charCodeAt(index))) index++;
        index++;
      } else {
        index += 2;
      }
    } else {
      passed++;
      index++;
    }
  }
  return Math.min(index, raw.length);
}

function isAsciiLetter(code: number): boolean {
  return (code >= 65 && code <= 90) || (code >= 97 && code <= 122);
}

/**
 * Removes the shell's echo of a command from the first output chunk after it.
 * Answers "" when the chunk held nothing but the echo; answers the chunk whole
 * when the echo is not in it.
 */
export function removeEcho(raw: string, echo: string): string {
  const plain = stripAnsi(raw);
  const echoAt = plain.indexOf(echo);
  if (echoAt < 0) return raw;
  let rest = plain.slice(echoAt + echo.length);
  if (rest.startsWith("\r\n")) rest = rest.slice(2);
  else if (rest.startsWith("\n")) rest = rest.slice(1);
  const visibleRest = rest.trim();
  if (visibleRest === "") return "";
  // Looked for after the echo: output that repeats part of the command ("echo done" prints
  // "done") would otherwise be found inside the echo and kept twice.
  const anchorAt = plain.indexOf(visibleRest.slice(0, ANCHOR_LENGTH), echoAt + echo.length);
  if (anchorAt < 0) return raw;
  return raw.slice(skipVisibleCharacters(raw, anchorAt));
}
