// @vitest-environment jsdom
import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { Card } from "./card";

afterEach(cleanup);

function cardWith(props: { active?: boolean; accent?: string; showBar?: boolean; padding?: string }): HTMLElement {
  const { container } = render(<Card {...props}>body</Card>);
  return container.firstElementChild as HTMLElement;
}

describe("Card", () => {
  it("is padded 8px 10px unless told otherwise", () => {
    expect(cardWith({}).style.padding).toBe("8px 10px");
    expect(cardWith({ padding: "8px 10px 8px 12px" }).style.padding).toBe("8px 10px 8px 12px");
  });

  it.each([
    ["inactive", { accent: "#F995C1", showBar: true }, false, false],
    ["active without accent", { active: true, showBar: true }, false, false],
    ["active with accent", { active: true, accent: "#F995C1" }, true, false],
    ["active with accent and bar", { active: true, accent: "#F995C1", showBar: true }, true, true],
  ])("%s: tinted %s, bar %s", (_case, props, tinted, bar) => {
    const card = cardWith(props);
    expect(card.style.background.includes("#F995C1")).toBe(tinted);
    expect(card.querySelector(".card-bar") !== null).toBe(bar);
  });
});
