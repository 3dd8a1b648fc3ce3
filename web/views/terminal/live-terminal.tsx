import { useEffect, useRef } from "react";
import type { Terminal } from "@xterm/xterm";
import { mirrorStyleElements } from "./adopted-styles";
import { TERMINAL_FONT_SIZE, TERMINAL_INSET, TERMINAL_LINE_HEIGHT, terminalFontFamily } from "./terminal-cell";

// An emulator can be opened once only, so each keeps its element for the life of the tab and
// moves between mounts.
const hosts = new WeakMap<Terminal, HTMLDivElement>();

function cssVariable(name: string, fallback: string): string {
  const value = getComputedStyle(document.documentElement).getPropertyValue(name).trim();
  return value === "" ? fallback : value;
}

function applyTheme(terminal: Terminal): void {
  terminal.options.theme = {
    background: cssVariable("--bg", "#1C1925"),
    foreground: cssVariable("--text-primary", "#E8E4F0"),
    cursor: cssVariable("--text-primary", "#E8E4F0"),
    selectionBackground: "rgba(156, 184, 245, 0.35)",
  };
  terminal.options.fontFamily = terminalFontFamily();
  terminal.options.fontSize = TERMINAL_FONT_SIZE;
  terminal.options.lineHeight = TERMINAL_LINE_HEIGHT;
}

/** The tab's emulator drawn by its own renderer; keys typed here go straight to the program. */
export function LiveTerminal({ terminal }: { terminal: Terminal }) {
  const containerRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const container = containerRef.current;
    if (!container) return;
    let host = hosts.get(terminal);
    const opened = host !== undefined;
    if (!host) {
      host = document.createElement("div");
      host.className = "live-terminal-host";
      // The grid is fitted to the pane less this inset (see gridFor).
      host.style.inset = `${TERMINAL_INSET.top}px 0 0 ${TERMINAL_INSET.left}px`;
      hosts.set(terminal, host);
    }
    container.appendChild(host);
    const stopMirroring = mirrorStyleElements(host);
    applyTheme(terminal);
    if (!opened) terminal.open(host);
    else terminal.refresh(0, terminal.rows - 1);
    terminal.focus();
    return () => {
      stopMirroring();
      host.remove();
    };
  }, [terminal]);

  return <div className="live-terminal" ref={containerRef} onClick={() => terminal.focus()} />;
}
