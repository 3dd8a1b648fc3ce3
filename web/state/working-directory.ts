const OSC7_FILE_URL = /\x1b\]7;file:\/\/[^/]*([^\x07\x1b]*)/;
/** macOS and Linux home folders, and root's. */
const HOME_PREFIX = /^(?:\/Users\/[^/]+|\/home\/[^/]+|\/root(?=\/|$))/;

/**
 * The working directory a shell reported with OSC 7 (`ESC ] 7 ; file://host/path`),
 * percent-decoded when that is possible, or null when the chunk holds no report.
 */
export function cwdFromOsc7(chunk: string): string | null {
  const match = OSC7_FILE_URL.exec(chunk);
  if (!match) return null;
  const path = match[1]!;
  try {
    return decodeURIComponent(path);
  } catch {
    return path;
  }
}

/** Writes the user's home folder as "~". */
export function abbreviateHome(path: string): string {
  return path.replace(HOME_PREFIX, "~");
}
