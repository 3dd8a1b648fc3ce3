// The page's policy refuses style elements filled in by script, and the emulator's renderer
// writes its dimension and colour rules into such elements. Their text is mirrored here into a
// constructed style sheet, which the policy allows because no markup is parsed.

/** Mirrors the style elements under `root` into the document until the returned stop is called. */
export function mirrorStyleElements(root: HTMLElement): () => void {
  if (typeof CSSStyleSheet === "undefined" || !("adoptedStyleSheets" in document)) return () => {};
  const sheet = new CSSStyleSheet();
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
  const copy = () => {
    const rules = [...root.querySelectorAll("style")].map((element) => element.textContent ?? "").join("\n");
    try {
      sheet.replaceSync(rules);
    } catch (error) {
      console.warn("Terminal styles not applied", error);
    }
  };
  const observer = new MutationObserver(copy);
  observer.observe(root, { subtree: true, childList: true, characterData: true });
  copy();
  return () => {
    observer.disconnect();
    document.adoptedStyleSheets = document.adoptedStyleSheets.filter((entry) => entry !== sheet);
  };
}
