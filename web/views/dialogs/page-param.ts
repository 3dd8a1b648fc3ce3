/** A parameter of this page's address, or the fallback when it is absent. */
export function pageParam(name: string, fallback = ""): string {
  if (typeof window === "undefined") return fallback;
  return new URLSearchParams(window.location.search).get(name) ?? fallback;
}
