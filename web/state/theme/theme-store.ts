// The theme preference, saved in "preferences.json" and applied as "data-theme" on the root
// element, which the style sheet keys its colour tokens on.
import { setDesktopTheme } from "../../platform/desktop-theme";
import { emitToAllWindows, listenEvent } from "../../platform/events";
import { ensureVersion, preferencesStore, saveNow, scheduleSave } from "../stores/stores";

export type ThemePreference = "light" | "dark" | "system";
export type ResolvedTheme = "light" | "dark";

export const DARK_SCHEME_QUERY = "(prefers-color-scheme: dark)";

/** The part of a `MediaQueryList` the store uses. */
export interface ColorSchemeQuery {
  readonly matches: boolean;
  addEventListener(type: "change", listener: () => void): void;
}

/** Where the theme is applied and where the system's choice is read; the page's by default. */
export interface ThemeEnvironment {
  setRootAttribute(name: string, value: string): void;
  matchMedia(query: string): ColorSchemeQuery | null;
  /** Tells the native side, which draws the menu bar and the dialogs in the same theme. */
  showDesktopTheme(preference: ThemePreference): void;
}

function pageEnvironment(): ThemeEnvironment {
  return {
    setRootAttribute(name, value) {
      globalThis.document?.documentElement.setAttribute(name, value);
    },
    matchMedia(query) {
      return typeof globalThis.matchMedia === "function" ? globalThis.matchMedia(query) : null;
    },
    showDesktopTheme(preference) {
      setDesktopTheme(preference).catch(() => {
        // GTK's parts keep their theme; the page shows the chosen one either way.
      });
    },
  };
}

function isThemePreference(value: unknown): value is ThemePreference {
  return value === "light" || value === "dark" || value === "system";
}

export class ThemeStore {
  theme: ThemePreference = "dark";
  mediaQuery: ColorSchemeQuery | null = null;
  private readonly listeners = new Set<() => void>();
  /** The first start, which every `init` call answers with. */
  private started: Promise<void> | null = null;
  private readonly environment: ThemeEnvironment;
  /** Tells this page's broadcasts apart from other windows'. */
  private readonly pageId = crypto.randomUUID();

  constructor(environment: ThemeEnvironment = pageEnvironment()) {
    this.environment = environment;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  get resolved(): ResolvedTheme {
    if (this.theme !== "system") return this.theme;
    const query = this.mediaQuery ?? this.environment.matchMedia(DARK_SCHEME_QUERY);
    return query?.matches ? "dark" : "light";
  }

  /** Reads the saved preference and applies it, once per page; every call settles with that start. */
  init(): Promise<void> {
    this.started ??= this.start();
    return this.started;
  }

  private async start(): Promise<void> {
    await ensureVersion(preferencesStore);
    const stored = await preferencesStore.get("theme");
    // A value other than the three would leave the style sheet without a theme to key on.
    if (isThemePreference(stored)) this.theme = stored;
    this.applyTheme();
    this.listenToSystem();
    this.followOtherWindows();
    this.notify();
  }

  /** Chooses the theme here, saves it, and tells the other open windows to show it too. */
  setTheme(theme: ThemePreference): void {
    this.theme = theme;
    this.applyTheme();
    void this.persist();
    this.notify();
    emitToAllWindows("pimlet:theme-changed", { theme, source: this.pageId }).catch(() => {
      // The other windows show the saved choice when they next start.
    });
  }

  /** Shows a choice made in another window (the settings window) at once; it saved it already. */
  followOtherWindows(): void {
    listenEvent("pimlet:theme-changed", ({ theme, source }) => {
      // Its own broadcasts come back too, possibly after a newer choice here.
      if (source === this.pageId || !isThemePreference(theme) || theme === this.theme) return;
      this.theme = theme;
      this.applyTheme();
      this.notify();
    });
  }

  applyTheme(): void {
    this.environment.setRootAttribute("data-theme", this.resolved);
    this.environment.showDesktopTheme(this.theme);
  }

  /** Follows the system's light or dark switch while "system" is chosen. */
  listenToSystem(): void {
    const query = this.environment.matchMedia(DARK_SCHEME_QUERY);
    if (!query) return;
    this.mediaQuery = query;
    query.addEventListener("change", () => {
      if (this.theme !== "system") return;
      this.applyTheme();
      this.notify();
    });
  }

  /** A failed write is not reported: the page keeps the chosen theme either way. */
  async persist(): Promise<void> {
    try {
      await preferencesStore.set("theme", this.theme);
      scheduleSave(preferencesStore);
    } catch {
      // The next change writes again.
    }
  }

  /**
   * Writes the current choice to disk without waiting for the debounce. The settings window uses
   * it: the window may be closed right after a click, and a pending save goes with the page.
   */
  async saveNow(): Promise<void> {
    await this.persist();
    await saveNow(preferencesStore);
  }

  notify(): void {
    for (const listener of [...this.listeners]) listener();
  }
}

/** This page's theme. */
export const themeStore = new ThemeStore();
