import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { EmptyState } from "./empty-state";
import { gumImageFor } from "./gum-pack";
import { headlineFor } from "./headlines";

describe("gumImageFor", () => {
  it.each([
    [1, "/gum/5.svg"],
    [2, "/gum/4.svg"],
    [3, "/gum/3.svg"],
    [4, "/gum/2.svg"],
    [5, "/gum/1.svg"],
    [6, "/gum/empty.svg"],
    [7, "/gum/empty.svg"],
    [12, "/gum/empty.svg"],
  ])("shows the pane at position %i the pack %s", (position, image) => {
    expect(gumImageFor(position)).toBe(image);
  });
});

describe("headlineFor", () => {
  it.each([
    [1, "Unwrap a", "fresh idea."],
    [2, "Start chuing", "another."],
    [6, "Mouth's getting full.", "Add one more."],
    [7, "Lucky number seven.", "Chew on that."],
    [19, "One more and", "we call it art."],
    [20, "Twenty terminals.", "Legend."],
    [21, "Twenty terminals.", "Legend."],
    [99, "Twenty terminals.", "Legend."],
  ])("gives the pane at position %i the pair %s / %s", (position, first, second) => {
    expect(headlineFor(position)).toEqual({ first, second });
  });
});

function markupOf(name: string, position: number): string {
  return renderToStaticMarkup(<EmptyState name={name} position={position} />);
}

describe("EmptyState", () => {
  it("shows a new single tab the full pack, its name on the pack and the first headline", () => {
    const markup = markupOf("api", 1);
    expect(markup).toContain('<img class="empty-gum" src="/gum/5.svg" alt="Gum pack" draggable="false"/>');
    expect(markup).toContain('<span class="empty-gum-label">api</span>');
    expect(markup).toContain('<div class="empty-headline">Unwrap a<br/><span class="accent">fresh idea.</span></div>');
    expect(markup).toContain('<div class="empty-subtitle">Run any command. Or press a button.</div>');
  });

  it("shows the sixth pane an empty pack and the sixth headline", () => {
    const markup = markupOf("worker", 6);
    expect(markup).toContain('src="/gum/empty.svg"');
    expect(markup).toContain("Mouth&#x27;s getting full.<br/><span class=\"accent\">Add one more.</span>");
  });

  it("nests the pack and its label inside the floating block, before the text", () => {
    const markup = markupOf("api", 2);
    expect(markup).toMatch(
      /<div class="empty-state"><div class="empty-gum-float"><div class="empty-gum-wrapper"><img [^>]*\/><span class="empty-gum-label">api<\/span><\/div><\/div><div class="empty-text">/,
    );
  });

  it("prints a tab name as text, never as markup", () => {
    const markup = markupOf('<img src=x onerror="alert(1)">', 1);
    expect(markup).toContain('<span class="empty-gum-label">&lt;img src=x onerror=&quot;alert(1)&quot;&gt;</span>');
  });
});
