import { useEffect, useLayoutEffect, useRef } from "react";
import type { Terminal } from "@xterm/xterm";
import { mirrorStyleElements } from "./adopted-styles";
import { TERMINAL_FONT_SIZE, TERMINAL_INSET, TERMINAL_LINE_HEIGHT, terminalFontFamily } from "./terminal-cell";
import { liveTerminalTheme, useTerminalColors } from "./terminal-colors";

// An emulator can be opened once only, so each keeps its element for the life of the tab and
// moves between mounts.
const hosts = new WeakMap<Terminal, HTMLDivElement>();

function applyLook(terminal: Terminal, minimumContrast: number): void {
  terminal.options.theme = liveTerminalTheme();
  terminal.options.minimumContrastRatio = minimumContrast;
  terminal.options.fontFamily = terminalFontFamily();
  terminal.options.fontSize = TERMINAL_FONT_SIZE;
  terminal.options.lineHeight = TERMINAL_LINE_HEIGHT;
}

/** The tab's emulator drawn by its own renderer; keys typed here go straight to the program. */
export function LiveTerminal({ terminal }: { terminal: Terminal }) {
  const containerRef = useRef<HTMLDivElement>(null);
  const { ratio, theme } = useTerminalColors();
  const ratioRef = useRef(ratio);
  ratioRef.current = ratio;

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
    applyLook(terminal, ratioRef.current);
    if (!opened) terminal.open(host);
    else terminal.refresh(0, terminal.rows - 1);
    // Only the chosen tab takes the keyboard: a program going full screen in another tab must
    // not pull the keys away from where the user types.
    if (container.closest(".grid-pane-active")) terminal.focus();
    return () => {
      stopMirroring();
      host.remove();
    };
  }, [terminal]);

  // A theme switch or another minimum contrast redraws what is shown at once.
  useEffect(() => {
    applyLook(terminal, ratio);
  }, [terminal, ratio, theme]);

  // The program is done, or the transcript was asked for: the keys go back to the composer.
  // A layout effect, so that it runs while the terminal still holds the focus, before React
  // takes it out of the page.
  useLayoutEffect(() => {
    const container = containerRef.current;
    return () => {
      if (!container?.contains(document.activeElement)) return;
      container.closest(".grid-pane")?.querySelector<HTMLElement>(".send-input")?.focus({ preventScroll: true });
    };
  }, [terminal]);

  return <div className="live-terminal" ref={containerRef} onClick={() => terminal.focus()} />;
}
