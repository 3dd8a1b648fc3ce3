// @vitest-environment jsdom
import { fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { ThemePreference } from "../../state/theme/theme-store";
import { createDialogFixture, settle, type DialogFixture } from "./dialog.fixture";
import { SettingsView } from "./settings-view";

let fixture: DialogFixture;

afterEach(async () => {
  await fixture.dispose();
});

async function openSettings(theme?: ThemePreference) {
  fixture = createDialogFixture({ theme });
  fixture.render(<SettingsView />);
  await settle();
}

const option = (label: string) => screen.getByText(label).closest("button")!;
const activeLabels = () => [...document.querySelectorAll(".settings-theme-option.active")].map((button) => button.textContent);

describe("settings window", () => {
  it.each<[ThemePreference | undefined, string]>([
    ["system", "💻Auto"],
    ["light", "☀️Light"],
    [undefined, "🌙Dark"],
  ])("highlights the stored preference %s", async (theme, active) => {
    await openSettings(theme);
    expect(activeLabels()).toEqual([active]);
  });

  it("restyles the window at once when Light is chosen and writes the choice to disk without the debounce", async () => {
    await openSettings("dark");
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    fireEvent.click(option("Light"));
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    expect(activeLabels()).toEqual(["☀️Light"]);
    // The window may be closed at once; the choice must already be in the file by then.
    await settle();
    expect(fixture.bridge.savedFile("preferences.json")?.theme).toBe("light");
  });

  it("offers the minimum contrast at 3:1 first, and saves Off at once when it is chosen", async () => {
    await openSettings();
    const checked = () => [...document.querySelectorAll(".settings-contrast-option[aria-checked=true]")].map((button) => button.textContent);
    expect(checked()).toEqual(["3:1"]);
    fireEvent.click(screen.getByRole("radio", { name: "Off" }));
    expect(checked()).toEqual(["Off"]);
    await settle();
    expect(fixture.bridge.savedFile("preferences.json")?.minimumContrast).toBe(1);
  });

  it("keeps transcripts unless turned off, saves the choice at once, and forgets every kept one on request", async () => {
    await openSettings();
    const toggle = screen.getByRole("checkbox", { name: "Keep transcripts after quitting" }) as HTMLInputElement;
    expect(toggle.checked).toBe(true);
    fireEvent.click(toggle);
    expect(toggle.checked).toBe(false);
    await settle();
    expect(fixture.bridge.savedFile("preferences.json")?.keepTranscripts).toBe(false);
    expect(screen.getByText(/What was kept before stays until you forget it/)).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Forget all transcripts" }));
    await settle();
    const emitted = fixture.bridge.calls.filter((call) => call.cmd === "shell.events.emit").map((call) => call.args.event);
    expect(emitted).toContain("pimlet:transcripts-forgotten");
    expect(screen.getByRole("status").textContent).toBe("Forgotten");
    fireEvent.click(toggle);
    await settle();
    expect(fixture.bridge.savedFile("preferences.json")?.keepTranscripts).toBe(true);
  });

  it.each([
    ["Guide & Shortcuts", "https://pimlet.dev/guide"],
    ["pimlet.dev", "https://pimlet.dev"],
  ])("opens the help link %s in the default browser", async (text, url) => {
    await openSettings();
    const link = screen.getByText(text).closest("a")!;
    expect(link.getAttribute("target")).toBe("_blank");
    expect(link.getAttribute("rel")).toBe("noopener noreferrer");
    expect(link.querySelector(".settings-row-arrow")?.textContent).toBe("↗");
    const click = new MouseEvent("click", { bubbles: true, cancelable: true });
    fireEvent(link, click);
    expect(click.defaultPrevented).toBe(true);
    await settle();
    expect(fixture.bridge.callsOf("open_url")).toEqual([{ url }]);
  });

  it("closes on Escape, as the other dialog windows do", async () => {
    await openSettings();
    fireEvent.keyDown(window, { key: "Escape" });
    await settle();
    expect(fixture.bridge.closeCount).toBe(1);
  });

  it("shows the wordmark and the version in the footer", async () => {
    await openSettings();
    expect(screen.getByAltText("Pimlet").getAttribute("src")).toBe("/pimlet-wordmark.svg");
    expect(screen.getByText("v0.4.0").className).toBe("settings-footer-version");
  });
});
