// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { BRAND_COLORS } from "../../state/theme/brand-colors";
import { ColorSwatch } from "./color-swatch";

afterEach(() => {
  cleanup();
  document.documentElement.removeAttribute("data-theme");
});

function renderSwatch(color = "#F995C1", pulse = false) {
  const onChange = vi.fn();
  const outerClick = vi.fn();
  render(
    <div>
      <div onClick={outerClick}>
        <ColorSwatch color={color} onChange={onChange} pulse={pulse} />
      </div>
      <p>elsewhere</p>
    </div>,
  );
  return { onChange, outerClick, swatch: screen.getByTitle("Click to change color") };
}

function options(): HTMLElement[] {
  return [...document.querySelectorAll<HTMLElement>(".tc-color-option")];
}

describe("ColorSwatch", () => {
  it("is a 10 px round button in the tab colour, pulsing only when asked", () => {
    const { swatch } = renderSwatch("#86E0B8", true);
    expect(swatch.tagName).toBe("BUTTON");
    expect(swatch.className).toBe("tc-swatch pulse");
    expect(swatch.style.width).toBe("10px");
    expect(swatch.style.background).toBe("rgb(134, 224, 184)");
    expect(swatch.parentElement?.className).toBe("tc-swatch-wrap");
  });

  it("opens the palette in palette order, marks the current colour, and keeps the click to itself", () => {
    const { swatch, outerClick } = renderSwatch("#7FE3F0");
    fireEvent.click(swatch);
    expect(outerClick).not.toHaveBeenCalled();
    expect(document.querySelector(".tc-color-popover")).not.toBeNull();
    expect(options()).toHaveLength(BRAND_COLORS.length);
    expect(options().map((option) => option.classList.contains("selected"))).toEqual(
      BRAND_COLORS.map((color) => color === "#7FE3F0"),
    );
    fireEvent.click(swatch);
    expect(document.querySelector(".tc-color-popover")).toBeNull();
  });

  it("hands back the chosen palette colour and closes", () => {
    const { swatch, onChange } = renderSwatch();
    fireEvent.click(swatch);
    fireEvent.click(options()[3]!);
    expect(onChange).toHaveBeenCalledExactlyOnceWith(BRAND_COLORS[3]);
    expect(document.querySelector(".tc-color-popover")).toBeNull();
  });

  it("draws the darker variants under the light theme but stores the palette value", () => {
    document.documentElement.setAttribute("data-theme", "light");
    const { swatch, onChange } = renderSwatch("#C4A8F5");
    expect(swatch.style.background).toBe("rgb(109, 47, 212)");
    fireEvent.click(swatch);
    const pink = options()[BRAND_COLORS.indexOf("#F995C1")]!;
    expect(pink.style.background).toBe("rgb(168, 67, 107)");
    fireEvent.click(pink);
    expect(onChange).toHaveBeenCalledExactlyOnceWith("#F995C1");
  });

  it("closes when the mouse is pressed outside, not inside", () => {
    const { swatch } = renderSwatch();
    fireEvent.click(swatch);
    fireEvent.mouseDown(options()[0]!);
    expect(document.querySelector(".tc-color-popover")).not.toBeNull();
    fireEvent.mouseDown(screen.getByText("elsewhere"));
    expect(document.querySelector(".tc-color-popover")).toBeNull();
  });
});
