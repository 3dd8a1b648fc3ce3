import { pathFromOsc7Payload } from "./command-marks";
const OSC7_REPORT = /\x1b\]7;(file:\/\/[^\x07\x1b]*)/;
/** macOS and Linux home folders, and root's. */
const HOME_PREFIX = /^(?:\/Users\/[^/]+|\/home\/[^/]+|\/root(?=\/|$))/;

/**
 * The working directory a shell reported with OSC 7 (`ESC ] 7 ; file://host/path`) in a chunk,
 * read as the emulator's handler reads it; null when the chunk holds no report it takes.
 */
export function cwdFromOsc7(chunk: string): string | null {
  const match = OSC7_REPORT.exec(chunk);
  return match ? pathFromOsc7Payload(match[1]!) : null;
}

/** Writes the user's home folder as "~". */
export function abbreviateHome(path: string): string {
  return path.replace(HOME_PREFIX, "~");
}
