// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { InlineNameEditor } from "./inline-name-editor";

afterEach(cleanup);

function renderEditor(value = "api") {
  const onChange = vi.fn();
  const outerClick = vi.fn();
  const view = render(
    <div onClick={outerClick}>
      <InlineNameEditor value={value} onChange={onChange} size="md" className="pane-name" />
    </div>,
  );
  return { onChange, outerClick, view };
}

function startEditing(): HTMLInputElement {
  fireEvent.click(screen.getByTitle("Click to rename"));
  return screen.getByRole("textbox") as HTMLInputElement;
}

describe("InlineNameEditor", () => {
  it("shows the name at rest with its size class and tooltip", () => {
    renderEditor();
    const name = screen.getByTitle("Click to rename");
    expect(name.tagName).toBe("SPAN");
    expect(name.className).toBe("tc-name tc-name-md pane-name");
    expect(name.textContent).toBe("api");
  });

  it("turns into a focused field holding the whole name selected, without the click reaching below", () => {
    const { outerClick } = renderEditor();
    const input = startEditing();
    expect(outerClick).not.toHaveBeenCalled();
    expect(input.className).toBe("tc-name-input tc-name-md pane-name");
    expect(input.getAttribute("spellcheck")).toBe("false");
    expect(input.value).toBe("api");
    expect(document.activeElement).toBe(input);
    expect([input.selectionStart, input.selectionEnd]).toEqual([0, 3]);
    fireEvent.click(input);
    expect(outerClick).not.toHaveBeenCalled();
  });

  it("commits the trimmed name on Enter and returns to rest", () => {
    const { onChange } = renderEditor();
    const input = startEditing();
    fireEvent.change(input, { target: { value: "  web server  " } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(onChange).toHaveBeenCalledWith("web server");
    expect(screen.queryByRole("textbox")).toBeNull();
  });

  it("commits when the field loses focus", () => {
    const { onChange } = renderEditor();
    const input = startEditing();
    fireEvent.change(input, { target: { value: "db" } });
    fireEvent.blur(input);
    expect(onChange).toHaveBeenCalledExactlyOnceWith("db");
  });

  it.each([
    ["blank", "   "],
    ["empty", ""],
    ["the same name", "api"],
    ["the same name padded", " api "],
  ])("calls nothing for %s and keeps the old name", (_case, typed) => {
    const { onChange } = renderEditor();
    const input = startEditing();
    fireEvent.change(input, { target: { value: typed } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onChange).not.toHaveBeenCalled();
    expect(screen.getByTitle("Click to rename").textContent).toBe("api");
  });

  it("restores the name on Escape, even when the field then loses focus", () => {
    const { onChange } = renderEditor();
    const input = startEditing();
    fireEvent.change(input, { target: { value: "changed" } });
    fireEvent.keyDown(input, { key: "Escape" });
    fireEvent.blur(input);
    expect(onChange).not.toHaveBeenCalled();
    expect(screen.getByTitle("Click to rename").textContent).toBe("api");
    expect(startEditing().value).toBe("api");
  });

  it("starts the next edit from the current value, not an abandoned draft", () => {
    const { view } = renderEditor("api");
    const input = startEditing();
    fireEvent.change(input, { target: { value: "draft" } });
    fireEvent.keyDown(input, { key: "Escape" });
    view.rerender(
      <div>
        <InlineNameEditor value="renamed elsewhere" onChange={() => {}} size="md" />
      </div>,
    );
    expect(screen.getByTitle("Click to rename").textContent).toBe("renamed elsewhere");
    expect(startEditing().value).toBe("renamed elsewhere");
  });
});
