/** macOS and Linux home folders, and root's. */
const HOME_PREFIX = /^(?:\/Users\/[^/]+|\/home\/[^/]+|\/root(?=\/|$))/;

/** Writes the user's home folder as "~". */
export function abbreviateHome(path: string): string {
  return path.replace(HOME_PREFIX, "~");
}
