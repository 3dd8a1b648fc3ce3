import type { MouseEvent } from "react";
import { openUrl } from "../../platform/commands";
import type { ThemePreference } from "../../state/theme/theme-store";
import { useTheme } from "../bindings/use-theme";
import { APP_VERSION_LABEL } from "../shared/app-version";
import { AgentIntegrations } from "./agent-integrations";
import { ContrastSetting } from "./contrast-setting";
import { TranscriptSetting } from "./transcript-setting";
import { DialogFrame } from "./dialog-frame";
import { closeWindow } from "./library-change";
import { useEscapeKey } from "./use-escape-key";
import { useStoreStart } from "./use-store-start";

const THEME_OPTIONS: readonly { value: ThemePreference; label: string; icon: string }[] = [
  { value: "light", label: "Light", icon: "☀️" },
  { value: "dark", label: "Dark", icon: "🌙" },
  { value: "system", label: "Auto", icon: "💻" },
];

const HELP_LINKS: readonly { text: string; href: string }[] = [
  { text: "Guide & Shortcuts", href: "https://pimlet.dev/guide" },
  { text: "pimlet.dev", href: "https://pimlet.dev" },
];

// The web view refuses to open new windows, so a help link goes to the default browser instead.
function openInBrowser(event: MouseEvent<HTMLAnchorElement>, href: string): void {
  event.preventDefault();
  openUrl(href).catch((error: unknown) => console.warn("Opening the link failed", error));
}

/** The "settings" window: the theme, the minimum contrast of terminal colours, kept transcripts, the agents' hooks and the help links. */
export function SettingsView() {
  const { theme, store } = useTheme();
  useStoreStart(store);
  useEscapeKey(() => void closeWindow());

  return (
    <DialogFrame title="Settings" bodyClassName="settings-body">
      <section className="settings-group">
        <div className="settings-group-label">Appearance</div>
        <div className="settings-theme-picker">
          {THEME_OPTIONS.map((option) => (
            <button
              key={option.value}
              type="button"
              className={option.value === theme ? "settings-theme-option active" : "settings-theme-option"}
              onClick={() => {
                store.setTheme(option.value);
                void store.saveNow();
              }}
            >
              <span className="settings-theme-icon">{option.icon}</span>
              <span className="settings-theme-label">{option.label}</span>
            </button>
          ))}
        </div>
      </section>
      <ContrastSetting />
      <TranscriptSetting />
      <AgentIntegrations />
      <section className="settings-group">
        <div className="settings-group-label">Help</div>
        {HELP_LINKS.map((link) => (
          <a key={link.href} className="settings-row" href={link.href} target="_blank" rel="noopener noreferrer" onClick={(event) => openInBrowser(event, link.href)}>
            {link.text}
            <span className="settings-row-arrow">↗</span>
          </a>
        ))}
      </section>
      <footer className="settings-footer">
        <img className="settings-footer-logo" src="/pimlet-wordmark.svg" alt="Pimlet" draggable={false} />
        <span className="settings-footer-version">{APP_VERSION_LABEL}</span>
      </footer>
    </DialogFrame>
  );
}
