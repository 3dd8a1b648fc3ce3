import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, type FakeBridge } from "../../platform/fake-bridge";
import { saveAllStores } from "../stores/stores";
import { DARK_SCHEME_QUERY, ThemeStore, type ColorSchemeQuery, type ThemeEnvironment } from "./theme-store";

class FakeSystemScheme implements ColorSchemeQuery {
  matches: boolean;
  private readonly listeners: (() => void)[] = [];
  constructor(dark: boolean) {
    this.matches = dark;
  }
  addEventListener(_type: "change", listener: () => void): void {
    this.listeners.push(listener);
  }
  switchTo(dark: boolean): void {
    this.matches = dark;
    for (const listener of this.listeners) listener();
  }
}

function fakeEnvironment(systemDark: boolean) {
  const attributes = new Map<string, string>();
  const scheme = new FakeSystemScheme(systemDark);
  const queries: string[] = [];
  const desktop: string[] = [];
  const environment: ThemeEnvironment = {
    setRootAttribute: (name, value) => void attributes.set(name, value),
    matchMedia: (query) => {
      queries.push(query);
      return scheme;
    },
    showDesktopTheme: (preference) => void desktop.push(preference),
  };
  return { environment, attributes, scheme, queries, desktop };
}

let fake: FakeBridge;
beforeEach(() => {
  vi.useFakeTimers();
  fake = installFakeBridge();
});
afterEach(async () => {
  await saveAllStores();
  fake.uninstall();
  vi.useRealTimers();
});

describe("ThemeStore.init", () => {
  it.each<[string, Record<string, unknown>, boolean, string, string]>([
    ["a store without a theme shows dark", {}, false, "dark", "dark"],
    ["a stored light theme shows light", { theme: "light" }, true, "light", "light"],
    ["a stored system theme follows a light system", { theme: "system" }, false, "system", "light"],
    ["a stored system theme follows a dark system", { theme: "system" }, true, "system", "dark"],
    ["a stored value that is no theme is ignored", { theme: "blue" }, false, "dark", "dark"],
  ])("%s", async (_name, stored, systemDark, theme, resolved) => {
    fake.seedStore("preferences.json", stored);
    const { environment, attributes, queries } = fakeEnvironment(systemDark);
    const store = new ThemeStore(environment);
    const listener = vi.fn();
    store.subscribe(listener);
    await store.init();
    expect(store.theme).toBe(theme);
    expect(attributes.get("data-theme")).toBe(resolved);
    expect(listener).toHaveBeenCalledTimes(1);
    expect(queries).toContain(DARK_SCHEME_QUERY);
    expect(fake.storeValue("preferences.json", "version")).toBe(1);
  });
});

describe("ThemeStore system changes", () => {
  it.each<[string, "system" | "dark", string[]]>([
    ["are followed at once with system chosen", "system", ["light", "dark", "light"]],
    ["are ignored with dark chosen", "dark", ["dark", "dark", "dark"]],
  ])("%s", async (_name, theme, seen) => {
    fake.seedStore("preferences.json", { theme });
    const { environment, attributes, scheme } = fakeEnvironment(false);
    const store = new ThemeStore(environment);
    await store.init();
    const observed = [attributes.get("data-theme")];
    scheme.switchTo(true);
    observed.push(attributes.get("data-theme"));
    scheme.switchTo(false);
    observed.push(attributes.get("data-theme"));
    expect(observed).toEqual(seen);
  });
});

describe("ThemeStore.setTheme", () => {
  it("applies at once, notifies and saves once after the debounce", async () => {
    const { environment, attributes } = fakeEnvironment(true);
    const store = new ThemeStore(environment);
    await store.init();
    const listener = vi.fn();
    store.subscribe(listener);
    store.setTheme("light");
    store.setTheme("system");
    expect(attributes.get("data-theme")).toBe("dark");
    expect(listener).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(300);
    expect(fake.saveCount("preferences.json")).toBe(1);
    expect(fake.savedFile("preferences.json")).toEqual({ version: 1, theme: "system" });
  });

  it("keeps the chosen theme when the write fails", async () => {
    const { environment, attributes } = fakeEnvironment(false);
    const store = new ThemeStore(environment);
    fake.answer("shell.store.set", () => {
      throw "store unavailable";
    });
    store.setTheme("light");
    await vi.advanceTimersByTimeAsync(300);
    expect(store.theme).toBe("light");
    expect(attributes.get("data-theme")).toBe("light");
  });
});

describe("ThemeStore across windows", () => {
  it("shows another window's choice at once without saving it again, and ignores its own echoes", async () => {
    const settings = new ThemeStore(fakeEnvironment(true).environment);
    const main = fakeEnvironment(true);
    const mainStore = new ThemeStore(main.environment);
    await settings.init();
    await mainStore.init();
    const listener = vi.fn();
    mainStore.subscribe(listener);

    settings.setTheme("light");
    settings.setTheme("system");
    await vi.advanceTimersByTimeAsync(0);
    expect(settings.theme).toBe("system");
    expect(mainStore.theme).toBe("system");
    expect(main.attributes.get("data-theme")).toBe("dark");

    settings.setTheme("light");
    await vi.advanceTimersByTimeAsync(300);
    expect(main.attributes.get("data-theme")).toBe("light");
    expect(listener).toHaveBeenCalled();
    expect(fake.callsOf("shell.events.emit").map((args) => (args.payload as { theme: string }).theme)).toEqual([
      "light",
      "system",
      "light",
    ]);
  });
});

describe("ThemeStore and the desktop's parts of the window", () => {
  // The menu bar stayed light in a dark window: GTK draws it and was never told.
  it("are told the choice at start, on a change here and on another window's change", async () => {
    fake.seedStore("preferences.json", { theme: "dark" });
    const settings = new ThemeStore(fakeEnvironment(false).environment);
    const main = fakeEnvironment(false);
    const mainStore = new ThemeStore(main.environment);
    await mainStore.init();
    await settings.init();
    expect(main.desktop).toEqual(["dark"]);
    mainStore.setTheme("light");
    settings.setTheme("system");
    await vi.advanceTimersByTimeAsync(0);
    expect(main.desktop).toEqual(["dark", "light", "system"]);
  });
});
