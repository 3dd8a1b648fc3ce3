/** Where `query` is found in `text`, left to right, each match after the end of the one before. */
export function occurrences(text: string, query: string, caseSensitive: boolean): { start: number; end: number }[] {
  if (query === "") return [];
  const needle = caseSensitive ? query : query.toLowerCase();
  const haystack = caseSensitive ? text : text.toLowerCase();
  const found: { start: number; end: number }[] = [];
  for (let at = haystack.indexOf(needle); at !== -1; at = haystack.indexOf(needle, at + needle.length)) {
    found.push({ start: at, end: at + needle.length });
  }
  return found;
}
