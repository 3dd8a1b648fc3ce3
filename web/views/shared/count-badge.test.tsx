// @vitest-environment jsdom
import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { CountBadge } from "./count-badge";

afterEach(cleanup);

describe("CountBadge", () => {
  it.each([
    [undefined, ""],
    [0, ""],
    [-1, ""],
    [3, "3"],
  ])("as a number pill shows %s as %j", (count, shown) => {
    const { container } = render(<CountBadge count={count} />);
    expect(container.textContent).toBe(shown);
    expect(container.querySelector(".count-badge") !== null).toBe(shown !== "");
  });

  it("as a dot glows in its colour, caution by default", () => {
    const { container } = render(
      <>
        <CountBadge dot />
        <CountBadge dot color="var(--error)" />
      </>,
    );
    const dots = [...container.querySelectorAll<HTMLElement>(".count-badge-dot")];
    expect(dots.map((dot) => dot.style.background)).toEqual(["var(--caution)", "var(--error)"]);
    expect(dots[1]!.style.boxShadow).toContain("var(--error)");
  });
});
